// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_loss.h"

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace kovra {

namespace {

// The live works. Never destroyed: the exit handler may run after the
// program's static objects are gone.
struct Registry {
    std::recursive_mutex lock;
    std::vector<DisplayLossWork*> works;
};

Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

QtMessageHandler passOn = nullptr;

// The warnings Qt's display platforms write as they end the process because
// the connection to the display server broke.
bool SaysDisplayConnectionBroke(const QString& message) {
    return message.startsWith(QLatin1String("The X11 connection broke")) ||
           message.startsWith(QLatin1String("The Wayland connection"));
}

void WatchMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    passOn(type, context, message);
    if (type == QtWarningMsg && SaysDisplayConnectionBroke(message))
        DisplayLossWork::RunNow();
}

void InstallOnce() {
    static const bool installed = [] {
        TheRegistry();
        passOn = qInstallMessageHandler(WatchMessages);
        std::atexit(DisplayLossWork::RunNow);
        return true;
    }();
    (void)installed;
}

}  // namespace

DisplayLossWork::DisplayLossWork() {
    InstallOnce();
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    registry.works.push_back(this);
}

DisplayLossWork::~DisplayLossWork() {
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    std::erase(registry.works, this);
}

void DisplayLossWork::Set(std::function<void()> work) {
    const std::lock_guard hold(TheRegistry().lock);
    work_ = std::move(work);
}

void DisplayLossWork::RunNow() {
    Registry& registry = TheRegistry();
    const std::lock_guard hold(registry.lock);
    for (DisplayLossWork* registered : registry.works) {
        // Taken before it runs, so that it runs once.
        const std::function<void()> work = std::exchange(registered->work_, nullptr);
        if (work)
            work();
    }
}

}  // namespace kovra
