// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// TTrayIcon: a non-visual component that puts one icon with a tool tip into the
// desktop's notification area, keeps the shell's copy up to date, removes it
// again, and turns mouse actions on the icon into events. It owns a hidden
// window to which the shell sends its notifications.
//
// Active shows and hides the icon in run mode; ShowDesigning does the same in
// design mode and is ignored in run mode.

#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/hidden_window.h"
#include "platform/icon.h"
#include "platform/notify_icon.h"

class QMenu;

namespace kovra {

// The shell's notification about a mouse action on the icon (lParam: the mouse
// message), and the message the component posts itself to refresh the icon.
inline constexpr UINT WM_TRAYICON_CALLBACK = WM_USER + 1;  // 1025
inline constexpr UINT WM_TRAYICON_REFRESH = WM_USER + 2;   // 1026

// The longest tool tip kept; longer ones are cut.
inline constexpr std::size_t kMaxToolTipLength = 62;

class TTrayIcon : public TComponent {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* owner);
    ~TTrayIcon() override;
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    bool Active() const { return active_; }
    void SetActive(bool value);

    bool ShowDesigning() const { return showDesigning_; }
    void SetShowDesigning(bool value);

    // The component's own picture; setting copies the given picture into it.
    TIcon* Icon() const { return icon_.get(); }
    void SetIcon(const TIcon* picture);

    const std::string& ToolTip() const { return toolTip_; }
    void SetToolTip(const std::string& text);

    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }
    const TNotifyEvent& OnDblClick() const { return onDblClick_; }
    void SetOnDblClick(TNotifyEvent handler) { onDblClick_ = std::move(handler); }
    const TMouseEvent& OnRightClick() const { return onRightClick_; }
    void SetOnRightClick(TMouseEvent handler) { onRightClick_ = std::move(handler); }

    // Only referenced: whoever sets it keeps the menu alive while the icon can
    // be right-clicked, or clears it first. It is also handed to the shell as
    // the icon's menu for notification areas that draw icon menus themselves.
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu);

private:
    void FillNotifyData();
    bool AddIcon();
    bool ModifyIcon();
    bool DeleteIcon();
    void DoRightClick();
    void NotifyWindowProc(TMessage& message);

    NOTIFYICONDATA notifyData_{};
    std::unique_ptr<TIcon> icon_;
    std::string toolTip_;
    HWND window_ = 0;
    bool active_ = false;
    bool showDesigning_ = false;
    // From the start of a right click with a pop-up menu until that menu closes.
    bool menuOpen_ = false;
    TNotifyEvent onClick_;
    TNotifyEvent onDblClick_;
    TMouseEvent onRightClick_;
    QMenu* popupMenu_ = nullptr;
};

}  // namespace kovra
