// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hidden_window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <map>
#include <utility>

#include "platform/application.h"

namespace kovra {

namespace {

// Keeps a map from handles to heap-allocated objects and carries messages to them as Qt events of
// one registered type. PostMessage looks the handle up and queues an event, which the event loop
// later delivers to HiddenWindow::event, and that calls the handler. The map has no lock, so its
// callers belong on one thread.
QEvent::Type MessageEventType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A queued message on its way to a hidden window.
class MessageEvent : public QEvent {
public:
    MessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(MessageEventType()), message_{message, wParam, lParam, 0} {}

    TMessage& Message() { return message_; }

private:
    TMessage message_;
};

class HiddenWindow : public QObject {
public:
    explicit HiddenWindow(TWndMethod method) : method_(std::move(method)) {}

    // Marks the window destroyed. A window busy in its handler is deleted once
    // the event loop gets back to it, so the handler never runs on a freed object.
    void Destroy() {
        QCoreApplication::removePostedEvents(this, MessageEventType());
        if (busy_ > 0) {
            method_ = nullptr;
            deleteLater();
        } else {
            delete this;
        }
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != MessageEventType())
            return QObject::event(event);
        // A window without a handler swallows its messages.
        if (!method_)
            return true;
        ++busy_;
        Guarded([&] { method_(static_cast<MessageEvent*>(event)->Message()); });
        --busy_;
        return true;
    }

private:
    TWndMethod method_;
    // How many handler calls are in progress: a handler that runs its own event loop can be
    // entered again, so a flag would not do.
    int busy_ = 0;
};

std::map<HWND, HiddenWindow*>& Windows() {
    static std::map<HWND, HiddenWindow*> windows;
    return windows;
}

HWND NextHandle() {
    static HWND next = 0;
    do {
        // Counts upwards, so a freed handle is not given out again until the counter wraps; then 0
        // and handles still in use are skipped.
        ++next;
    } while (next == 0 || Windows().contains(next));
    return next;
}

HiddenWindow* Find(HWND window) {
    const auto found = Windows().find(window);
    return found == Windows().end() ? nullptr : found->second;
}

}  // namespace

HWND AllocateHWnd(TWndMethod method) {
    const HWND handle = NextHandle();
    Windows().emplace(handle, new HiddenWindow(std::move(method)));
    return handle;
}

void DeallocateHWnd(HWND window) {
    const auto found = Windows().find(window);
    if (found == Windows().end())
        return;
    HiddenWindow* object = found->second;
    // Out of the map before the object goes, so that no lookup finds a window being destroyed.
    Windows().erase(found);
    object->Destroy();
}

bool IsWindow(HWND window) {
    return Find(window) != nullptr;
}

bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HiddenWindow* object = Find(window);
    if (object == nullptr)
        return false;
    // Qt's queue owns the event from here on and deletes it after delivery or removal.
    QCoreApplication::postEvent(object, new MessageEvent(message, wParam, lParam));
    return true;
}

LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

}  // namespace kovra
