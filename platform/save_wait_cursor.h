// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The busy cursor while a save of a data file waits for another program that
// is saving the same file (at most LockWait::kLimit). The wait runs inside a
// handler and processes no events, so that no other handler (a tray menu's
// "Chiudi", a signal's close, a timer) runs in the middle of a save; what the
// handler has changed on screen so far is painted as the wait begins.

#include "platform/textfile.h"

namespace kovra {

class SaveWaitCursor : public LockWait {
public:
    // Installs itself for as long as it lives.
    SaveWaitCursor();
    ~SaveWaitCursor() override;
    SaveWaitCursor(const SaveWaitCursor&) = delete;
    SaveWaitCursor& operator=(const SaveWaitCursor&) = delete;

    void Started() override;
    void Finished() override;

private:
    LockWait* previous_;
    bool shown_ = false;
};

}  // namespace kovra
