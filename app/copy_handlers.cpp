// SPDX-License-Identifier: GPL-3.0-or-later
// Copying a result: Ctrl+C in the main window copies the lower display, or the
// upper one while the lower display is empty; each display's context menu has
// "Copia" for its own text. The text goes to the clipboard exactly as shown.

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>

#include "app/main.h"
#include "platform/widgets.h"

namespace kovra {

namespace {

void ToClipboard(const QLabel* display) {
    QGuiApplication::clipboard()->setText(display->text());
}

}  // namespace

void TForm1::CreateCopyCommands() {
    copyResult = new QAction(this);
    copyResult->setObjectName("copyResult");
    copyResult->setShortcut(QKeySequence::Copy);
    copyResult->setShortcutContext(Qt::WindowShortcut);
    addAction(copyResult);
    ConnectHandler(copyResult, &QAction::triggered, this, &TForm1::CopyResultClick);

    for (QLabel* display : {stDisplay, stDisplay1}) {
        auto* copy = new QAction("Copia", display);
        copy->setObjectName(display->objectName() + "Copy");
        display->addAction(copy);
        display->setContextMenuPolicy(Qt::ActionsContextMenu);
        ConnectHandler(copy, &QAction::triggered, this, &TForm1::CopiaClick);
    }
}

void TForm1::CopyResultClick() {
    ToClipboard(stDisplay1->text().isEmpty() ? stDisplay : stDisplay1);
}

void TForm1::CopiaClick(QAction* sender) {
    ToClipboard(static_cast<QLabel*>(sender->parent()));
}

}  // namespace kovra
