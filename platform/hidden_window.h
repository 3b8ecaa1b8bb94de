// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Hidden utility windows: invisible objects on the GUI thread, each named by a
// 32-bit handle of our own, whose every message is handed to one handler
// function. A posted message waits in Qt's event queue and is handled later by
// the event loop, never inside the call that posts it.

#include <functional>

#include "platform/windows_types.h"

namespace kovra {

// A message as its window's handler sees it; the handler may set Result.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage&)>;

// Creates a hidden window whose messages all go to method, and gives its handle.
// An error the method raises is shown in the error box, like any handler's.
HWND AllocateHWnd(TWndMethod method);
// Destroys the window; messages still queued for it are dropped. A window may be
// destroyed from inside its own handler.
void DeallocateHWnd(HWND window);
// Whether window names a hidden window that exists.
bool IsWindow(HWND window);

// Queues a message to the window; false when no such window exists.
bool PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling of a message that a handler does not take: nothing is
// done and the result is 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kovra
