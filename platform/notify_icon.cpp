// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify_icon.h"

#include <QCoreApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cstring>

#include "platform/hidden_window.h"
#include "platform/icon.h"
#include "platform/replaceable.h"

namespace kovra {

namespace {

// The mouse message the shell reports for each kind of activation; 0 for none.
UINT MouseMessage(int reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            return WM_LBUTTONUP;
        case QSystemTrayIcon::DoubleClick:
            return WM_LBUTTONDBLCLK;
        case QSystemTrayIcon::Context:
            return WM_RBUTTONUP;
        case QSystemTrayIcon::MiddleClick:
            return WM_MBUTTONUP;
        default:
            return 0;
    }
}

Replaceable<DesktopShell>& Shell() {
    static QtDesktopShell desktop;
    static Replaceable<DesktopShell> shell(desktop);
    return shell;
}

}  // namespace

QtDesktopShell::~QtDesktopShell() {
    for (auto& [key, entry] : icons_)
        delete entry.icon.data();
}

bool QtDesktopShell::NotifyIcon(DWORD message, const NOTIFYICONDATA& data) {
    const Key key{data.hWnd, data.uID};
    const auto found = icons_.find(key);
    switch (message) {
        case NIM_ADD: {
            if (found != icons_.end() || !IsWindow(data.hWnd))
                return false;
            // The application object owns the icons, so none outlives it.
            auto* icon = new QSystemTrayIcon(QCoreApplication::instance());
            Entry& entry = icons_[key];
            entry.icon = icon;
            QObject::connect(
                icon, &QSystemTrayIcon::activated, icon,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
            Apply(entry, data);
            icon->show();
            return true;
        }
        case NIM_MODIFY:
            if (found == icons_.end() || found->second.icon.isNull())
                return false;
            Apply(found->second, data);
            return true;
        case NIM_DELETE: {
            if (found == icons_.end())
                return false;
            QSystemTrayIcon* icon = found->second.icon.data();
            icons_.erase(found);
            if (icon == nullptr)
                return false;
            icon->hide();
            delete icon;
            return true;
        }
        default:
            return false;
    }
}

void QtDesktopShell::Apply(Entry& entry, const NOTIFYICONDATA& data) {
    if (data.uFlags & NIF_MESSAGE)
        entry.callbackMessage = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) {
        entry.icon->setIcon(QIcon(QPixmap::fromImage(IconImage(data.hIcon))));
    }
    if (data.uFlags & NIF_TIP) {
        const auto length = static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip));
        entry.icon->setToolTip(QString::fromUtf8(data.szTip, length));
    }
}

void QtDesktopShell::Activated(const Key& key, int reason) {
    const auto found = icons_.find(key);
    const UINT mouse = MouseMessage(reason);
    if (found == icons_.end() || found->second.callbackMessage == 0 || mouse == 0)
        return;
    PostMessage(key.first, found->second.callbackMessage, key.second, mouse);
}

bool QtDesktopShell::NotificationAreaAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

POINT QtDesktopShell::CursorPos() {
    const QPoint pos = QCursor::pos();
    return POINT{pos.x(), pos.y()};
}

bool QtDesktopShell::SetForegroundWindow(HWND window) {
    return IsWindow(window);
}

void QtDesktopShell::PopupMenu(QMenu* menu, POINT at) {
    menu->exec(QPoint(at.x, at.y));
}

QSystemTrayIcon* QtDesktopShell::ShownIcon(HWND window, UINT id) const {
    const auto found = icons_.find(Key{window, id});
    return found == icons_.end() ? nullptr : found->second.icon.data();
}

DesktopShell* SetDesktopShell(DesktopShell* shell) {
    return Shell().Replace(shell);
}

DesktopShell& CurrentDesktopShell() {
    return *Shell();
}

bool Shell_NotifyIcon(DWORD message, const NOTIFYICONDATA* data) {
    return data != nullptr && CurrentDesktopShell().NotifyIcon(message, *data);
}

bool NotificationAreaAvailable() {
    return CurrentDesktopShell().NotificationAreaAvailable();
}

bool GetCursorPos(POINT* point) {
    if (point == nullptr)
        return false;
    *point = CurrentDesktopShell().CursorPos();
    return true;
}

bool SetForegroundWindow(HWND window) {
    return CurrentDesktopShell().SetForegroundWindow(window);
}

void PopupMenuAt(QMenu* menu, POINT at) {
    CurrentDesktopShell().PopupMenu(menu, at);
}

HWND ApplicationHandle() {
    // Qt has no top-level window of the application's own; a hidden window of
    // ours stands for it, made on first use and freed with the application object.
    static HWND handle = 0;
    if (handle == 0 || !IsWindow(handle)) {
        handle = AllocateHWnd([](TMessage& message) {
            message.Result = DefWindowProc(0, message.Msg, message.WParam, message.LParam);
        });
        qAddPostRoutine([] { DeallocateHWnd(handle); });
    }
    return handle;
}

}  // namespace kovra
