// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/display_text.h"
#include "platform/message_dialog.h"

namespace kovra {

// The title is Qt's application name, not its display name: Qt would append
// that to every window caption.
void TApplication::SetTitle(std::string title) {
    title_ = std::move(title);
    QCoreApplication::setApplicationName(DisplayText(title_));
}

void TApplication::ShowException(const std::exception& error) {
    try {
        ShowErrorBox(error.what());
    } catch (...) {
        // An error box that cannot be shown must not take the program down.
    }
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents();
}

int EndOfProgram(int status) {
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return status;
    std::fflush(nullptr);
    std::_Exit(status);
}

TApplication& Application() {
    static TApplication application;
    return application;
}

}  // namespace kovra
