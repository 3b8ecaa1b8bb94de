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

// What main returns once the message loop has ended and the program's own
// objects are gone: status. On Wayland the process ends here at once, with
// status, and Qt's connection to the compositor is left for the compositor to
// drop. Qt 6.4 can deadlock as it takes that connection down: its thread for
// the main event queue may quit holding a read that the GUI thread prepared
// for it, and its frame-queue thread, which it then joins, waits for that read
// for ever. Nothing of the program's is left to run by then: its files are
// written and closed, its tray icon removed, its windows closed.
int EndOfProgram(int status);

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
