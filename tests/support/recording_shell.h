// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMenu>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/notify_icon.h"

namespace kovra::test {

// Stands in for the desktop shell for as long as it lives: records every request
// and call, keeps the icons it was asked to show and their menus like a
// notification area would, lets the test decide what the user picks when a
// pop-up menu opens, and lets the notification area go away and come back.
class RecordingShell : public DesktopShell {
public:
    struct Request {
        DWORD message;
        NOTIFYICONDATA data;
    };
    struct Popup {
        QMenu* menu;
        POINT at;
    };

    RecordingShell() : previous_(SetDesktopShell(this)) {}
    ~RecordingShell() override { SetDesktopShell(previous_); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    bool NotifyIcon(DWORD message, const NOTIFYICONDATA& data) override {
        requests.push_back({message, data});
        log.push_back(message == NIM_ADD      ? "add"
                      : message == NIM_MODIFY ? "modify"
                      : message == NIM_DELETE ? "delete"
                                              : "other");
        if (!succeed)
            return false;
        const std::pair<HWND, UINT> key{data.hWnd, data.uID};
        switch (message) {
            case NIM_ADD:
                return shown.emplace(key, data).second;
            case NIM_MODIFY: {
                auto found = shown.find(key);
                if (found == shown.end())
                    return false;
                found->second = data;
                return true;
            }
            case NIM_DELETE:
                return shown.erase(key) == 1;
            default:
                return false;
        }
    }
    void SetIconMenu(HWND window, UINT id, QMenu* menu) override {
        if (menu == nullptr) {
            menus.erase({window, id});
        } else {
            menus[{window, id}] = menu;
        }
    }
    bool NotificationAreaAvailable() override { return available; }
    POINT CursorPos() override {
        log.push_back("cursor");
        return cursor;
    }
    bool SetForegroundWindow(HWND window) override {
        log.push_back("foreground");
        foreground.push_back(window);
        return true;
    }
    void PopupMenu(QMenu* menu, POINT at) override {
        log.push_back("popup");
        popups.push_back({menu, at});
        if (choose)
            choose(menu);
    }

    // The requests of one kind.
    std::vector<NOTIFYICONDATA> Of(DWORD message) const {
        std::vector<NOTIFYICONDATA> found;
        for (const Request& request : requests) {
            if (request.message == message)
                found.push_back(request.data);
        }
        return found;
    }
    // The tool tip a record carries, up to its terminator.
    static std::string Tip(const NOTIFYICONDATA& data) {
        return std::string(data.szTip, strnlen(data.szTip, sizeof data.szTip));
    }
    // The log joined with spaces, for comparing sequences.
    std::string Log() const {
        std::string joined;
        for (const std::string& entry : log)
            joined += (joined.empty() ? "" : " ") + entry;
        return joined;
    }
    // The notification area goes away or comes back, and says so.
    void SetAvailable(bool value) {
        available = value;
        ReportNotificationAreaChange();
    }
    void Clear() {
        requests.clear();
        log.clear();
        foreground.clear();
        popups.clear();
    }

    bool succeed = true;    // what every icon request answers
    bool available = true;  // whether there is a notification area
    POINT cursor{321, 123};
    std::function<void(QMenu*)> choose;  // what the user does in an open pop-up menu

    std::vector<Request> requests;
    std::vector<std::string> log;
    std::vector<HWND> foreground;
    std::vector<Popup> popups;
    std::map<std::pair<HWND, UINT>, NOTIFYICONDATA> shown;  // icons now in the area
    std::map<std::pair<HWND, UINT>, QMenu*> menus;          // menus for hosts that draw them

private:
    DesktopShell* previous_;
};

}  // namespace kovra::test
