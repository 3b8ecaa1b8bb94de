// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/close_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <stdexcept>

namespace kovra {

namespace {

// The self-pipe: the handler writes a signal's number into it, the GUI thread
// reads it when the read end becomes readable.
int signalPipe[2] = {-1, -1};

extern "C" void WriteSignalToPipe(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a wake-up for the GUI thread; losing this byte
    // loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

CloseOnSignals::CloseOnSignals(std::initializer_list<int> signalNumbers, QObject* parent)
    : QObject(parent) {
    if (signalPipe[0] >= 0)
        throw std::logic_error("CloseOnSignals is already installed");
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        throw std::runtime_error("cannot create the signal pipe");
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &CloseOnSignals::ReadSignals);

    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : signalNumbers) {
        Installed entry{signalNumber, {}};
        if (sigaction(signalNumber, &action, &entry.previous) == 0)
            installed_.push_back(entry);
    }
}

CloseOnSignals::~CloseOnSignals() {
    for (const Installed& entry : installed_)
        sigaction(entry.signalNumber, &entry.previous, nullptr);
    delete notifier_;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void CloseOnSignals::SetWindow(QWidget* window) {
    window_ = window;
    if (pending_ && window_) {
        pending_ = false;
        // Closed from the message loop, which may not be running yet: a close
        // before it starts would end a loop that has not begun.
        QMetaObject::invokeMethod(this, &CloseOnSignals::CloseWindow, Qt::QueuedConnection);
    }
}

void CloseOnSignals::ReadSignals() {
    unsigned char buffer[16];
    bool any = false;
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            emit received(buffer[i]);
        any = true;
    }
    if (any)
        CloseWindow();
}

void CloseOnSignals::CloseWindow() {
    if (window_) {
        window_->close();
        return;
    }
    // No window yet: its creation may be waiting in a modal message box. Close
    // that box so that the creation ends, then close the window once it is set.
    pending_ = true;
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

}  // namespace kovra
