// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A pop-up menu off its parent while it is open, and the same menu shown as a
// small window of its own where a pop-up cannot open.

#include <QPoint>
#include <QPointer>
#include <Qt>

class QMenu;
class QWidget;

namespace kovra {

// For as long as it lives, the menu is a top-level window of the given flags
// with no parent; afterwards it has its own parent and flags again, if it
// still exists.
class DetachedMenu {
public:
    DetachedMenu(QMenu* menu, Qt::WindowFlags flags);
    ~DetachedMenu();
    DetachedMenu(const DetachedMenu&) = delete;
    DetachedMenu& operator=(const DetachedMenu&) = delete;

private:
    QPointer<QMenu> menu_;
    QPointer<QWidget> home_;
    Qt::WindowFlags flags_;
};

// Shows the menu at its own size as a borderless top-level window and returns
// once it has closed, after the chosen entry's handler ran. That is the form
// for a pop-up with no shown window of the program to hang from on Wayland
// (every window hidden in the tray). Such a window closes by itself neither
// when an entry is chosen nor when the user turns to another window, as a
// pop-up does; so it closes on both here, and on Escape.
void ExecMenuAsWindow(QMenu* menu, QPoint at);

}  // namespace kovra
