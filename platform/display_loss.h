// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Last work before the program ends because its display server went away. When
// the X server or the Wayland compositor dies, Qt ends the process at once,
// from inside its event handling: on X11 by exit(), on Wayland by _exit(),
// which runs no exit handlers, and there possibly from its own event thread;
// nothing returns to the message loop, and no window can be shown any more.
// Each case is caught where it can be:
//   - exit(): an exit handler, whatever calls it;
//   - _exit(): the warning Qt writes just before it, that the Wayland (or X11)
//     connection broke, seen by a message handler that passes every message on
//     to the one it replaced.
// The work may thus run on any thread: it is made ready beforehand, on the GUI
// thread, holding copies of what it needs, and touches no widget.

#include <functional>

namespace kovra {

class DisplayLossWork {
public:
    DisplayLossWork();
    ~DisplayLossWork();
    DisplayLossWork(const DisplayLossWork&) = delete;
    DisplayLossWork& operator=(const DisplayLossWork&) = delete;

    // The work to run if the program ends as described above, at most once,
    // replacing the one set before; nullptr: none.
    void Set(std::function<void()> work);

    // Runs the work of every live DisplayLossWork that has not run yet.
    static void RunNow();

private:
    std::function<void()> work_;
};

}  // namespace kovra
