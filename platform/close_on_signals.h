// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the program on a termination request from outside (SIGTERM from a session
// logout or a process manager, SIGINT from a terminal, SIGHUP when the terminal
// or the remote login it was started from closes) the way a desktop program
// ends at logout: the main window is closed as its title bar's close button
// would close it, so its components are freed and the message loop ends
// normally. Nothing else runs in the signal handler itself: it writes the signal
// number into a pipe, and the GUI thread acts on it from its message loop.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <csignal>
#include <initializer_list>
#include <vector>

class QSocketNotifier;

namespace kovra {

class CloseOnSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handler for the given signals; only one instance may exist at
    // a time. The destructor puts the previous handlers back.
    explicit CloseOnSignals(std::initializer_list<int> signalNumbers = {SIGTERM, SIGINT, SIGHUP},
                            QObject* parent = nullptr);
    ~CloseOnSignals() override;
    CloseOnSignals(const CloseOnSignals&) = delete;
    CloseOnSignals& operator=(const CloseOnSignals&) = delete;

    // The window that a signal closes. A signal that arrives before there is a
    // window (while the window's creation shows a message box, say) closes the
    // modal box that is up and then the window as soon as it is set here.
    void SetWindow(QWidget* window);

signals:
    // Emitted on the GUI thread for each signal received, before the window closes.
    void received(int signalNumber);

private:
    void ReadSignals();
    void CloseWindow();

    struct Installed {
        int signalNumber;
        struct sigaction previous;
    };
    std::vector<Installed> installed_;
    QSocketNotifier* notifier_ = nullptr;
    QPointer<QWidget> window_;
    bool pending_ = false;  // a signal came before the window was set
};

}  // namespace kovra
