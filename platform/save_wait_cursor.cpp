// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/save_wait_cursor.h"

#include <QApplication>
#include <QCursor>
#include <QThread>
#include <QWidget>

namespace kovra {

SaveWaitCursor::SaveWaitCursor() : previous_(SetLockWait(this)) {}

SaveWaitCursor::~SaveWaitCursor() {
    SetLockWait(previous_);
}

void SaveWaitCursor::Started() {
    // A save made as the process ends may run on another thread, where no
    // cursor can be set.
    if (qApp == nullptr || QThread::currentThread() != qApp->thread())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    shown_ = true;
    // Painting a window sends it to the window system, the cursor with it.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->repaint();
    }
}

void SaveWaitCursor::Finished() {
    if (!shown_)
        return;
    shown_ = false;
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace kovra
