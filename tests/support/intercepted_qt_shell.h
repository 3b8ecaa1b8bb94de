// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <optional>
#include <vector>

#include "platform/notify_icon.h"

namespace kovra::test {

// The program's Qt shell, installed for as long as it lives, with what a test
// takes over: it records the window of the last icon request and the pop-up
// menus asked for (recorded, never shown), and, where they are set, answers
// whether a notification area is there and where the cursor is.
class InterceptedQtShell : public QtDesktopShell {
public:
    InterceptedQtShell() : previous_(SetDesktopShell(this)) {}
    ~InterceptedQtShell() override { SetDesktopShell(previous_); }

    bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override {
        window = data.hWnd;
        return QtDesktopShell::NotifyIcon(message, data);
    }
    void PopupMenu(QMenu* menu, POINT) override { popups.push_back(menu); }
    bool NotificationAreaAvailable() override {
        return available ? *available : QtDesktopShell::NotificationAreaAvailable();
    }
    POINT CursorPos() override { return cursor ? *cursor : QtDesktopShell::CursorPos(); }

    HWND window = 0;
    std::vector<QMenu*> popups;
    std::optional<bool> available;
    std::optional<POINT> cursor;

private:
    DesktopShell* previous_;
};

}  // namespace kovra::test
