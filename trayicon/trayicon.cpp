// SPDX-License-Identifier: GPL-3.0-or-later
#include "trayicon/trayicon.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstring>

#include "platform/application.h"

namespace kovra {

TTrayIcon::TTrayIcon(QObject* owner) : TComponent(owner) {
    window_ = AllocateHWnd([this](TMessage& message) { NotifyWindowProc(message); });
    icon_ = std::make_unique<TIcon>();
}

TTrayIcon::~TTrayIcon() {
    if ((!Designing() && active_) || (Designing() && showDesigning_))
        DeleteIcon();
    icon_.reset();
    if (popupMenu_ != nullptr)
        SetNotifyIconMenu(window_, 0, nullptr);
    DeallocateHWnd(window_);
}

void TTrayIcon::SetActive(bool value) {
    if (value == active_)
        return;
    active_ = value;
    if (Designing())
        return;
    if (value) {
        AddIcon();
    } else {
        DeleteIcon();
    }
}

void TTrayIcon::SetShowDesigning(bool value) {
    if (!Designing() || value == showDesigning_)
        return;
    showDesigning_ = value;
    if (value) {
        AddIcon();
    } else {
        DeleteIcon();
    }
}

void TTrayIcon::SetIcon(const TIcon* picture) {
    if (picture == icon_.get())
        return;
    if (picture != nullptr) {
        icon_->Assign(*picture);
    } else {
        icon_->SetImage(QImage());
    }
    ModifyIcon();
}

void TTrayIcon::SetToolTip(const std::string& text) {
    // substr copies first, so the refresh may assign the tool tip to itself.
    toolTip_ = text.substr(0, kMaxToolTipLength);
    ModifyIcon();
}

void TTrayIcon::SetPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
    SetNotifyIconMenu(window_, 0, menu);
}

void TTrayIcon::FillNotifyData() {
    notifyData_.cbSize = sizeof(NOTIFYICONDATA);
    notifyData_.hWnd = window_;
    notifyData_.uID = 0;
    notifyData_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    notifyData_.hIcon = icon_->Handle();
    std::memset(notifyData_.szTip, 0, sizeof notifyData_.szTip);
    std::memcpy(notifyData_.szTip, toolTip_.data(), toolTip_.size());
    notifyData_.uCallbackMessage = WM_TRAYICON_CALLBACK;
}

bool TTrayIcon::AddIcon() {
    FillNotifyData();
    const bool added = Shell_NotifyIcon(NIM_ADD, &notifyData_);
    // An icon added without a tip is sent once more when the event loop next
    // runs, with the picture and tip it has by then.
    if (toolTip_.empty())
        PostMessage(window_, WM_TRAYICON_REFRESH, 0, 0);
    return added;
}

bool TTrayIcon::ModifyIcon() {
    FillNotifyData();
    if (!active_)
        return true;
    return Shell_NotifyIcon(NIM_MODIFY, &notifyData_);
}

bool TTrayIcon::DeleteIcon() {
    return Shell_NotifyIcon(NIM_DELETE, &notifyData_);
}

void TTrayIcon::DoRightClick() {
    POINT cursor;
    GetCursorPos(&cursor);
    // Pending messages and the menu's own loop may run anything, even code that
    // destroys this component.
    const QPointer<TTrayIcon> alive(this);
    if (popupMenu_ != nullptr) {
        // Right clicks that arrive from here until the menu has closed join
        // this menu (NotifyWindowProc drops them).
        menuOpen_ = true;
        SetForegroundWindow(ApplicationHandle());
        // This runs inside the delivery of a posted message, where a nested
        // processEvents() leaves the rest of the posted queue alone; so the posted
        // messages are delivered first, then everything else that is pending.
        QCoreApplication::sendPostedEvents();
        Application().ProcessMessages();
        if (!alive.isNull() && popupMenu_ != nullptr)
            PopupMenuAt(popupMenu_, cursor);
        if (alive.isNull())
            return;
        menuOpen_ = false;
    }
    if (onRightClick_)
        onRightClick_(this, TMouseButton::mbRight, TShiftState{}, cursor.x, cursor.y);
}

void TTrayIcon::NotifyWindowProc(TMessage& message) {
    switch (message.Msg) {
        case WM_TRAYICON_REFRESH:
            SetToolTip(toolTip_);
            break;
        case WM_TRAYICON_CALLBACK:
            switch (message.LParam) {
                case WM_LBUTTONUP:
                    if (onClick_)
                        onClick_(this);
                    break;
                case WM_LBUTTONDBLCLK:
                    if (onDblClick_)
                        onDblClick_(this);
                    break;
                case WM_RBUTTONUP:
                    // One menu at a time: a right click while it is open or
                    // about to open is part of that one.
                    if (!menuOpen_)
                        DoRightClick();
                    break;
                default:
                    break;
            }
            break;
        default:
            message.Result = DefWindowProc(window_, message.Msg, message.WParam, message.LParam);
            break;
    }
}

}  // namespace kovra
