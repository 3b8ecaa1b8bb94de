// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application object: its title (the caption of every message box and the
// taskbar text), its main window, the application-wide error box, and the guard
// through which every event handler runs so that no exception crosses Qt's event
// loop.

#include <QPointer>
#include <QWidget>
#include <exception>
#include <string>
#include <utility>

namespace kovra {

class TApplication {
public:
    const std::string& Title() const { return title_; }
    // Also the name the desktop knows the program by (Qt's application name),
    // which a notification area shows as the title of the program's icon.
    void SetTitle(std::string title);

    // The main window, set by it as it is created; nullptr once it is gone.
    QWidget* MainForm() const { return mainForm_; }
    void SetMainForm(QWidget* form) { mainForm_ = form; }

    // Shows the error's message in the error box; the program runs on.
    void ShowException(const std::exception& error);
    // Handles every pending event, then returns.
    void ProcessMessages();

private:
    std::string title_;
    QPointer<QWidget> mainForm_;
};

TApplication& Application();

// Runs an event handler. An error it raises skips the rest of the handler and is
// shown in the error box; nothing is rolled back. True when the handler ran
// through without an error.
template <class Handler>
bool Guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (const std::exception& error) {
        Application().ShowException(error);
        return false;
    }
}

}  // namespace kovra
