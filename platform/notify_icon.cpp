// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/notify_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMetaMethod>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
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

// How long after a StatusNotifierItem watcher comes back its icons register
// again: watchers take their name a little before they answer on it.
constexpr int kRegisterAgainMs = 1000;

// The X11 tray manager window appearing or going away: a signal of the xcb
// platform's native interface, the one Qt's own XEmbed icons follow to dock
// again. Its class is private to Qt, so it is found by name.
constexpr char kTrayWindowChanged[] = "systemTrayWindowChanged(QScreen*)";

Replaceable<DesktopShell>& Shell() {
    static QtDesktopShell desktop;
    static Replaceable<DesktopShell> shell(desktop);
    return shell;
}

}  // namespace

QtDesktopShell::~QtDesktopShell() {
    for (auto& [key, entry] : icons_)
        delete entry.icon.data();
    delete watcher_.data();
    delete registerAgain_.data();
}

TrayProtocol QtDesktopShell::Protocol() {
    if (!protocol_)
        protocol_ = ProcessTrayProtocol();
    if (!watching_) {
        watching_ = true;
        WatchNotificationArea(*protocol_);
    }
    return *protocol_;
}

void QtDesktopShell::WatchNotificationArea(TrayProtocol protocol) {
    // The watches belong to the application object, so none outlives it.
    QObject* application = QCoreApplication::instance();
    if (protocol == TrayProtocol::StatusNotifierItem) {
        registerAgain_ = new QTimer(application);
        registerAgain_->setSingleShot(true);
        registerAgain_->setInterval(kRegisterAgainMs);
        QObject::connect(registerAgain_, &QTimer::timeout, registerAgain_,
                         [this] { RegisterAgain(); });
        auto* watcher =
            new QDBusServiceWatcher(kStatusNotifierWatcher, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForOwnerChange, application);
        watcher_ = watcher;
        QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, watcher,
                         [this](const QString&, const QString&, const QString& newOwner) {
                             if (!newOwner.isEmpty())
                                 registerAgain_->start();
                             ReportNotificationAreaChange();
                         });
        return;
    }
    // QPlatformNativeInterface is a QObject, its only base; its header is private
    // to Qt, so the pointer is taken as the QObject it is. Other platforms than
    // xcb have no such signal and no XEmbed tray to watch.
    auto* native = reinterpret_cast<QObject*>(QGuiApplication::platformNativeInterface());
    if (native == nullptr)
        return;
    const int index = native->metaObject()->indexOfSignal(kTrayWindowChanged);
    if (index < 0)
        return;
    QObject::connect(native, native->metaObject()->method(index), &NotificationAreaEvents(),
                     QMetaMethod::fromSignal(&NotificationAreaNotifier::changed),
                     Qt::UniqueConnection);
}

void QtDesktopShell::RegisterAgain() {
    // Hiding drops the item and its bus connection; showing registers it anew,
    // so the host lists it exactly once.
    for (auto& [key, entry] : icons_) {
        if (entry.icon.isNull())
            continue;
        entry.icon->hide();
        entry.icon->show();
    }
}

bool QtDesktopShell::NotifyIcon(DWORD message, const NOTIFYICONDATA& data) {
    const Key key{data.hWnd, data.uID};
    const auto found = icons_.find(key);
    switch (message) {
        case NIM_ADD: {
            if (found != icons_.end() || !IsWindow(data.hWnd))
                return false;
            // Decided before the first icon exists, as Qt decides then.
            const TrayProtocol protocol = Protocol();
            // The application object owns the icons, so none outlives it.
            auto* icon = new QSystemTrayIcon(QCoreApplication::instance());
            Entry& entry = icons_[key];
            entry.icon = icon;
            QObject::connect(
                icon, &QSystemTrayIcon::activated, icon,
                [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
            Apply(entry, data);
            if (const auto menu = menus_.find(key);
                menu != menus_.end() && protocol == TrayProtocol::StatusNotifierItem)
                icon->setContextMenu(menu->second.data());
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
        entry.icon->setIcon(IconPicture(data.hIcon));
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

void QtDesktopShell::SetIconMenu(HWND window, UINT id, QMenu* menu) {
    const Key key{window, id};
    if (menu == nullptr) {
        menus_.erase(key);
    } else {
        menus_[key] = menu;
    }
    const auto found = icons_.find(key);
    if (found != icons_.end() && !found->second.icon.isNull() &&
        Protocol() == TrayProtocol::StatusNotifierItem)
        found->second.icon->setContextMenu(menu);
}

bool QtDesktopShell::NotificationAreaAvailable() {
    // Qt's answer for a StatusNotifierItem tray costs milliseconds of bus calls
    // and also counts an XEmbed tray, whose icons this process cannot use.
    if (Protocol() == TrayProtocol::StatusNotifierItem)
        return StatusNotifierWatcherPresent();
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
    menu->setFixedSize(menu->sizeHint());
    // The menu belongs to the window on top, the modal dialog when one is open:
    // that dialog's parent takes no input, and a Wayland compositor shows the
    // pop-ups of the focused window only.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr && menu->parentWidget() != nullptr)
        owner = menu->parentWidget()->window();
    menu->winId();
    menu->windowHandle()->setTransientParent(owner != nullptr ? owner->windowHandle() : nullptr);
    menu->exec(QPoint(at.x, at.y));
}

QSystemTrayIcon* QtDesktopShell::ShownIcon(HWND window, UINT id) const {
    const auto found = icons_.find(Key{window, id});
    return found == icons_.end() ? nullptr : found->second.icon.data();
}

NotificationAreaNotifier& NotificationAreaEvents() {
    static NotificationAreaNotifier notifier;
    return notifier;
}

void ReportNotificationAreaChange() {
    emit NotificationAreaEvents().changed();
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

void SetNotifyIconMenu(HWND window, UINT id, QMenu* menu) {
    CurrentDesktopShell().SetIconMenu(window, id, menu);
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
