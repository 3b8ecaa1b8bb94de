// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's notification area and the few desktop calls the tray icon needs:
// add, modify and delete an icon with a notify record, the cursor position,
// bringing a window forward and showing a pop-up menu at a point. They all go
// through one DesktopShell, which tests replace with a recording fake.

#include <QPointer>
#include <map>
#include <utility>

#include "platform/windows_types.h"

class QMenu;
class QSystemTrayIcon;

namespace kovra {

// The notify record in its 88-byte form: the icon is named by (hWnd, uID); uFlags
// tells which of uCallbackMessage, hIcon and szTip a request carries.
struct NOTIFYICONDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    char szTip[64];  // zero-terminated, 8-bit characters
};
static_assert(sizeof(NOTIFYICONDATA) == 88, "the notify record is 88 bytes");

class DesktopShell {
public:
    virtual ~DesktopShell() = default;
    // Carries out NIM_ADD, NIM_MODIFY or NIM_DELETE; true on success.
    virtual bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) = 0;
    // Whether the desktop has a notification area to show icons in.
    virtual bool NotificationAreaAvailable() = 0;
    virtual POINT CursorPos() = 0;
    virtual bool SetForegroundWindow(HWND window) = 0;
    // Shows the menu at the screen point and returns when it has closed, the
    // chosen item's handler having run.
    virtual void PopupMenu(QMenu* menu, POINT at) = 0;
};

// The shell backed by Qt: one QSystemTrayIcon for each (window, id) it is asked
// to add. Mouse actions on an icon are posted to its window as the record's
// callback message, with wParam the id and lParam the mouse message: left
// release (Trigger), left double click (DoubleClick), right release (Context),
// middle release (MiddleClick).
class QtDesktopShell : public DesktopShell {
public:
    QtDesktopShell() = default;
    ~QtDesktopShell() override;
    QtDesktopShell(const QtDesktopShell&) = delete;
    QtDesktopShell& operator=(const QtDesktopShell&) = delete;

    bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override;
    bool NotificationAreaAvailable() override;
    POINT CursorPos() override;
    // Qt has no window of the application's own to bring forward: a pop-up menu
    // takes the pointer and the keyboard itself when it opens. So this only tells
    // whether the handle names a window of ours.
    bool SetForegroundWindow(HWND window) override;
    void PopupMenu(QMenu* menu, POINT at) override;

    // The icon shown for (window, id); nullptr when there is none.
    QSystemTrayIcon* ShownIcon(HWND window, UINT id) const;

private:
    using Key = std::pair<HWND, UINT>;
    struct Entry {
        QPointer<QSystemTrayIcon> icon;
        UINT callbackMessage = 0;
    };
    void Apply(Entry& entry, const NOTIFYICONDATA& data);
    void Activated(const Key& key, int reason);

    std::map<Key, Entry> icons_;
};

// Installs shell (not owned) and returns the previous one; nullptr restores the
// Qt shell.
DesktopShell* SetDesktopShell(DesktopShell* shell);
DesktopShell& CurrentDesktopShell();

// The calls the tray icon makes, through the current shell.
bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);
bool NotificationAreaAvailable();
bool GetCursorPos(POINT* point);
bool SetForegroundWindow(HWND window);
void PopupMenuAt(QMenu* menu, POINT at);

// The handle that stands for the application object's own window.
HWND ApplicationHandle();

}  // namespace kovra
