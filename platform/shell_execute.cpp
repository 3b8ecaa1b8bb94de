// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell_execute.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstring>

#include "platform/replaceable.h"

namespace kovra {

namespace {

// Opens documents with the program the desktop associates with them.
class QtShellExecutor : public ShellExecutor {
public:
    std::intptr_t Execute(HWND, const char* operation, const char* file, const char*,
                          const char* directory, int) override {
        if (operation != nullptr && std::strcmp(operation, "open") != 0)
            return SE_ERR_NOASSOC;
        if (file == nullptr || *file == '\0')
            return SE_ERR_FNF;

        const QDir base =
            directory == nullptr || *directory == '\0'
                ? QDir::current()
                : QDir(QDir::current().absoluteFilePath(QString::fromLocal8Bit(directory)));
        const QFileInfo target(base.absoluteFilePath(QString::fromLocal8Bit(file)));
        if (!target.exists())
            return SE_ERR_FNF;

        // The desktop picks the program; the file's path goes as a URL, so no
        // character of it is ever read as a command.
        const bool opened =
            QDesktopServices::openUrl(QUrl::fromLocalFile(target.absoluteFilePath()));
        return opened ? SE_OK : SE_ERR_NOASSOC;
    }
};

Replaceable<ShellExecutor>& Executor() {
    static QtShellExecutor desktop;
    static Replaceable<ShellExecutor> executor(desktop);
    return executor;
}

}  // namespace

ShellExecutor* SetShellExecutor(ShellExecutor* executor) {
    return Executor().Replace(executor);
}

std::intptr_t ShellExecute(HWND owner, const char* operation, const char* file,
                           const char* parameters, const char* directory, int showCommand) {
    return Executor()->Execute(owner, operation, file, parameters, directory, showCommand);
}

}  // namespace kovra
