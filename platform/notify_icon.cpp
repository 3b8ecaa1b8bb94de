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
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/hidden_window.h"
#include "platform/icon.h"
#include "platform/menu_window.h"
#include "platform/replaceable.h"
#include "platform/status_notifier_watch.h"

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

// How often and how many times the shell looks for an icon it has just shown
// before it counts it as unseen.
constexpr int kConfirmIntervalMs = 250;
constexpr int kConfirmChecks = 6;

// Whether Qt's XEmbed icon window is docked into the tray and drawn: Qt's
// window for it is a top-level widget of this name, exposed once the tray has
// taken it in.
bool XEmbedIconDocked() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible() &&
            widget->windowHandle() != nullptr && widget->windowHandle()->isExposed())
            return true;
    }
    return false;
}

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

QtDesktopShell::QtDesktopShell() {
    // Started now, so that the hosts' state is known by the first "SysTray".
    SessionStatusNotifierWatch();
}

QtDesktopShell::~QtDesktopShell() {
    for (auto& [key, entry] : icons_) {
        delete entry.icon.data();
        delete entry.menu.data();
    }
    delete watches_.data();
}

std::optional<TrayProtocol> QtDesktopShell::KnownProtocol() {
    if (protocol_ && !watching_) {
        watching_ = true;
        WatchNotificationArea(*protocol_);
    }
    return protocol_;
}

TrayProtocol QtDesktopShell::Protocol() {
    if (!KnownProtocol())
        protocol_ = ProcessTrayProtocol();
    return *KnownProtocol();
}

QObject* QtDesktopShell::Context() {
    // The watches belong to the application object, so none outlives it, and
    // to this shell through their context, so none outlives the shell.
    if (watches_.isNull()) {
        watches_ = new QObject(QCoreApplication::instance());
        QObject::connect(&SessionStatusNotifierWatch(), &StatusNotifierWatch::changed, watches_,
                         [this] { ShowWaiting(); });
    }
    return watches_;
}

void QtDesktopShell::WatchNotificationArea(TrayProtocol protocol) {
    Context();
    confirm_ = new QTimer(watches_);
    confirm_->setInterval(kConfirmIntervalMs);
    QObject::connect(confirm_, &QTimer::timeout, watches_, [this] { CheckShown(); });
    if (protocol == TrayProtocol::StatusNotifierItem) {
        hostPresent_ = SessionStatusNotifierWatch().HostPresent();
        registerAgain_ = new QTimer(watches_);
        registerAgain_->setSingleShot(true);
        registerAgain_->setInterval(kRegisterAgainMs);
        QObject::connect(registerAgain_, &QTimer::timeout, watches_, [this] { RegisterAgain(); });
        auto* watcher =
            new QDBusServiceWatcher(kStatusNotifierWatcher, QDBusConnection::sessionBus(),
                                    QDBusServiceWatcher::WatchForOwnerChange, watches_);
        QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, watches_,
                         [this](const QString&, const QString&, const QString& newOwner) {
                             if (!newOwner.isEmpty())
                                 registerAgain_->start();
                         });
        QObject::connect(&SessionStatusNotifierWatch(), &StatusNotifierWatch::changed, watches_,
                         [this] { AreaChanged(); });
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
    auto* relay = new NotificationAreaNotifier;
    relay->setParent(watches_);
    QObject::connect(native, native->metaObject()->method(index), relay,
                     QMetaMethod::fromSignal(&NotificationAreaNotifier::changed));
    QObject::connect(relay, &NotificationAreaNotifier::changed, watches_,
                     [this] { AreaChanged(); });
}

void QtDesktopShell::AreaChanged() {
    if (protocol_ == TrayProtocol::StatusNotifierItem) {
        const bool present = SessionStatusNotifierWatch().HostPresent();
        if (present && !hostPresent_)
            registerAgain_->start();
        hostPresent_ = present;
    } else if (XEmbedTrayPresent()) {
        // Qt docks its icons into a new tray itself.
        ConfirmShown();
    }
    ReportNotificationAreaChange();
}

void QtDesktopShell::RegisterAgain() {
    SessionStatusNotifierWatch().WhenWatcherAnswers(Context(), [this](bool answered) {
        // A watcher that does not answer is asked again by the watch, and its
        // answer brings the host back, and this with it.
        if (!answered)
            return;
        // Hiding drops the item and its bus connection; showing registers it
        // anew, so the host lists it exactly once. It gets a new copy of its
        // menu and a new picture first: a platform theme's tray (LXQt's)
        // exports the platform menu that Qt keeps for a menu again before its
        // last exporter is gone, as an empty menu, and sends no picture that
        // it sent before, by the picture's cache key, though the new item has
        // none.
        for (auto& [key, entry] : icons_) {
            if (entry.icon.isNull())
                continue;
            entry.icon->hide();
            GiveMenu(key, entry);
            entry.icon->setIcon(IconPicture(entry.picture));
            entry.icon->show();
        }
        ConfirmShown();
    });
}

void QtDesktopShell::ShowWhenSafe(const Key& key) {
    // Qt's XEmbed icons never ask the watcher; its first tray call and its
    // StatusNotifierItem icons do, waiting for as long as it takes.
    if (protocol_ == TrayProtocol::XEmbed) {
        Show(key);
        return;
    }
    SessionStatusNotifierWatch().WhenWatcherAnswers(Context(), [this, key](bool answered) {
        if (answered) {
            Show(key);
            return;
        }
        std::fputs(
            "kovra: the StatusNotifierItem watcher does not answer; the tray icon waits for it\n",
            stderr);
        ReportNotificationAreaChange();
    });
}

void QtDesktopShell::ShowWaiting() {
    if (!FoundTrayProtocol())
        return;
    for (const auto& [key, entry] : icons_) {
        if (entry.waiting)
            ShowWhenSafe(key);
    }
}

void QtDesktopShell::Show(const Key& key) {
    const auto found = icons_.find(key);
    if (found == icons_.end() || !found->second.waiting)
        return;
    Entry& entry = found->second;
    // Decided before the first icon exists, as Qt decides then.
    Protocol();
    // The application object owns the icons, so none outlives it.
    auto* icon = new QSystemTrayIcon(QCoreApplication::instance());
    entry.icon = icon;
    entry.waiting = false;
    QObject::connect(
        icon, &QSystemTrayIcon::activated, icon,
        [this, key](QSystemTrayIcon::ActivationReason reason) { Activated(key, reason); });
    icon->setIcon(IconPicture(entry.picture));
    icon->setToolTip(entry.tip);
    GiveMenu(key, entry);
    icon->show();
    ConfirmShown();
}

void QtDesktopShell::ConfirmShown() {
    if (icons_.empty())
        return;
    confirmChecksLeft_ = kConfirmChecks;
    confirm_->start();
}

void QtDesktopShell::CheckShown() {
    const auto seen = [this] {
        confirm_->stop();
        if (std::exchange(unseen_, false))
            ReportNotificationAreaChange();
    };
    if (icons_.empty()) {
        confirm_->stop();
        return;
    }
    if (protocol_ == TrayProtocol::StatusNotifierItem) {
        // The answer comes later; a late "yes" still counts.
        SessionStatusNotifierWatch().AskOwnItemRegistered(watches_, [seen](bool registered) {
            if (registered)
                seen();
        });
    } else if (XEmbedIconDocked()) {
        seen();
        return;
    }
    if (--confirmChecksLeft_ > 0 || !confirm_->isActive())
        return;
    confirm_->stop();
    unseen_ = true;
    ReportNotificationAreaChange();
}

bool QtDesktopShell::NotifyIcon(DWORD message, const NOTIFYICONDATA& data) {
    const Key key{data.hWnd, data.uID};
    const auto found = icons_.find(key);
    switch (message) {
        case NIM_ADD:
            if (found != icons_.end() || !IsWindow(data.hWnd))
                return false;
            Apply(icons_[key], data);
            ShowWhenSafe(key);
            return true;
        case NIM_MODIFY:
            if (found == icons_.end() || (!found->second.waiting && found->second.icon.isNull()))
                return false;
            Apply(found->second, data);
            return true;
        case NIM_DELETE: {
            if (found == icons_.end())
                return false;
            QSystemTrayIcon* icon = found->second.icon.data();
            const bool waiting = found->second.waiting;
            delete found->second.menu.data();
            icons_.erase(found);
            if (waiting)
                return true;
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
        entry.picture = data.hIcon;
        if (!entry.icon.isNull())
            entry.icon->setIcon(IconPicture(entry.picture));
    }
    if (data.uFlags & NIF_TIP) {
        const auto length = static_cast<qsizetype>(strnlen(data.szTip, sizeof data.szTip));
        entry.tip = QString::fromUtf8(data.szTip, length);
        if (!entry.icon.isNull())
            entry.icon->setToolTip(entry.tip);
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
    if (found != icons_.end() && !found->second.icon.isNull())
        GiveMenu(key, found->second);
}

void QtDesktopShell::GiveMenu(const Key& key, Entry& entry) {
    // Only a StatusNotifierItem host draws the menu; on an XEmbed tray Qt would
    // pop it up beside the program's own. Qt gets a menu of its own holding the
    // given menu's items, a new one each time: the platform menu that Qt makes
    // for a menu lives as long as the menu, and with it whatever a platform
    // theme tied to it. The old copy goes once Qt holds the new one.
    const QPointer<QMenu> old = std::exchange(entry.menu, nullptr);
    const auto menu = menus_.find(key);
    if (menu != menus_.end() && !menu->second.isNull() &&
        KnownProtocol() == TrayProtocol::StatusNotifierItem) {
        entry.menu = new QMenu;
        entry.menu->addActions(menu->second->actions());
    }
    entry.icon->setContextMenu(entry.menu.data());
    delete old.data();
}

bool QtDesktopShell::NotificationAreaAvailable() {
    const std::optional<TrayProtocol> protocol =
        KnownProtocol() ? KnownProtocol() : FoundTrayProtocol();
    if (!protocol || unseen_)
        return false;
    if (*protocol == TrayProtocol::StatusNotifierItem)
        return SessionStatusNotifierWatch().HostPresent();
    // A platform theme's tray (Plasma's) shows no XEmbed icon, whatever tray the
    // X screen has.
    return XEmbedTrayPresent() && !PlatformThemeTray();
}

POINT QtDesktopShell::CursorPos() {
    const QPoint pos = QCursor::pos();
    return POINT{pos.x(), pos.y()};
}

bool QtDesktopShell::SetForegroundWindow(HWND window) {
    return IsWindow(window);
}

void QtDesktopShell::PopupMenu(QMenu* menu, POINT at) {
    // The menu belongs to the window on top, the modal dialog when one is open:
    // that dialog's parent takes no input, and a Wayland compositor shows the
    // pop-ups of the focused window only.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr && menu->parentWidget() != nullptr)
        owner = menu->parentWidget()->window();
    // A Wayland pop-up hangs from a shown window of ours that has just had
    // input; with every window hidden in the tray, a host's ContextMenu call
    // has none (Qt 6.11 then shows nothing, older Qt a window of its own).
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
        (owner == nullptr || !owner->isVisible())) {
        ExecMenuAsWindow(menu, QPoint(at.x, at.y));
        return;
    }
    menu->setFixedSize(menu->sizeHint());
    // Newer Qt (6.11) makes a menu's parent window its transient parent as it
    // pops up, over the one set here: the menu has no parent while it is open.
    const DetachedMenu detached(menu, menu->windowFlags());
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
