// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's notification area and the few desktop calls the tray icon needs:
// add, modify and delete an icon with a notify record, the menu that hosts which
// draw icon menus themselves show, the cursor position, bringing a window forward
// and showing a pop-up menu at a point. They all go through one DesktopShell,
// which tests replace with a recording fake. The notification area coming and
// going is announced to everyone by NotificationAreaEvents().

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <optional>
#include <utility>

#include "platform/tray_protocol.h"
#include "platform/windows_types.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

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
    // The menu of the icon (window, id) for notification areas that draw icon
    // menus themselves, running the chosen item's handler; nullptr for none. It
    // may be given before the icon is added and holds until it is changed. Only
    // referenced: whoever gives it keeps it alive or takes it back first.
    virtual void SetIconMenu(HWND window, UINT id, QMenu* menu) = 0;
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
// middle release (MiddleClick). Posting them also keeps a pop-up menu out of
// the bus call in which a StatusNotifierItem host asks for one.
//
// On a StatusNotifierItem tray the icon's menu is exported to the host before
// the icon is shown, since hosts read it once, when the icon appears; the host
// then draws it itself and reports no right click. On an XEmbed tray no menu is
// given to Qt, which would pop it up beside the program's own.
//
// A notification area is there when it will show an icon now: a
// StatusNotifierItem host (SessionStatusNotifierWatch()) or an X11 tray, of the
// protocol Qt uses, chosen as the first icon is given to Qt (FoundTrayProtocol).
// Qt's first tray call and its StatusNotifierItem icons ask the watcher and
// wait for it without a bound, so an icon is given to Qt only once the watcher
// has just answered; until then ShownIcon() gives nullptr.
// After an icon is shown, the shell checks that it really is (the item
// registered with the watcher, or the XEmbed icon docked and drawn); one that
// is not within 1.5 s counts as no notification area until it is seen.
//
// From Qt's choice on, the shell watches the notification area of its
// protocol and announces each change through NotificationAreaEvents(). When a
// StatusNotifierItem host comes back, its icons register with the watcher
// again a moment later: Qt's own attempt fails with watchers that answer late.
class QtDesktopShell : public DesktopShell {
public:
    // Uses the protocol Qt uses in this process; starts following the session
    // bus for StatusNotifierItem hosts.
    QtDesktopShell();
    // Acts as on a tray of the given protocol.
    explicit QtDesktopShell(TrayProtocol protocol) : protocol_(protocol) {}
    ~QtDesktopShell() override;
    QtDesktopShell(const QtDesktopShell&) = delete;
    QtDesktopShell& operator=(const QtDesktopShell&) = delete;

    bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override;
    void SetIconMenu(HWND window, UINT id, QMenu* menu) override;
    bool NotificationAreaAvailable() override;
    POINT CursorPos() override;
    // Qt has no window of the application's own to bring forward: a pop-up menu
    // takes the pointer and the keyboard itself when it opens. So this only tells
    // whether the handle names a window of ours.
    bool SetForegroundWindow(HWND window) override;
    // Shows the menu at its own size, as a pop-up of the window on top; on
    // Wayland with no shown window of the program, as a small window of its
    // own (ExecMenuAsWindow).
    void PopupMenu(QMenu* menu, POINT at) override;

    // The icon shown for (window, id); nullptr when there is none.
    QSystemTrayIcon* ShownIcon(HWND window, UINT id) const;

private:
    using Key = std::pair<HWND, UINT>;
    struct Entry {
        // Added, and not yet given to Qt: the watcher's answer is awaited.
        bool waiting = true;
        QPointer<QSystemTrayIcon> icon;
        // Qt's copy of the icon's menu (GiveMenu).
        QPointer<QMenu> menu;
        UINT callbackMessage = 0;
        // The picture's handle: each icon shown gets a picture made anew.
        HICON picture = 0;
        QString tip;
    };
    // The protocol when it is known: given, or Qt's once it was chosen.
    // Knowing it starts the watch of its notification area.
    std::optional<TrayProtocol> KnownProtocol();
    // The known protocol, or Qt's chosen now whatever is there.
    TrayProtocol Protocol();
    // The context of the watches and of the questions to the watcher, made on
    // first use.
    QObject* Context();
    void WatchNotificationArea(TrayProtocol protocol);
    // Gives the added icon to Qt: at once where Qt will not ask the watcher,
    // else once the watcher has answered. One whose watcher does not answer
    // waits, as no notification area, until the watch finds one again.
    void ShowWhenSafe(const Key& key);
    void ShowWaiting();
    void Show(const Key& key);
    void AreaChanged();
    void RegisterAgain();
    // Checks from now on, for a while, that the icons are really shown.
    void ConfirmShown();
    void CheckShown();
    // Gives the entry's icon a new copy of the menu set for key, where the
    // protocol's hosts draw it, or no menu.
    void GiveMenu(const Key& key, Entry& entry);
    void Apply(Entry& entry, const NOTIFYICONDATA& data);
    void Activated(const Key& key, int reason);

    std::optional<TrayProtocol> protocol_;
    bool watching_ = false;
    bool hostPresent_ = false;
    bool unseen_ = false;
    std::map<Key, Entry> icons_;
    std::map<Key, QPointer<QMenu>> menus_;
    // The context of every watch and timer, so none outlives the shell.
    QPointer<QObject> watches_;
    QPointer<QTimer> registerAgain_;
    QPointer<QTimer> confirm_;
    int confirmChecksLeft_ = 0;
};

// Announces the notification area going away or coming back, from the event
// loop; NotificationAreaAvailable() then tells which.
class NotificationAreaNotifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
NotificationAreaNotifier& NotificationAreaEvents();
// Emits changed(); called by the shell that noticed.
void ReportNotificationAreaChange();

// Installs shell (not owned) and returns the previous one; nullptr restores the
// Qt shell.
DesktopShell* SetDesktopShell(DesktopShell* shell);
DesktopShell& CurrentDesktopShell();

// The calls the tray icon makes, through the current shell.
bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data);
void SetNotifyIconMenu(HWND window, UINT id, QMenu* menu);
bool NotificationAreaAvailable();
bool GetCursorPos(POINT* point);
bool SetForegroundWindow(HWND window);
void PopupMenuAt(QMenu* menu, POINT at);

// The handle that stands for the application object's own window.
HWND ApplicationHandle();

}  // namespace kovra
