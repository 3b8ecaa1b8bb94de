// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's two kinds of message box: the plain message dialog (no icon,
// one OK button) and the error box (stop icon, one OK button). Both are modal to
// the window they interrupt, not to the whole application, and captioned with
// the application title. Tests put a recording presenter in place of the real
// dialogs.

#include <string>
#include <string_view>

namespace kovra {

class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;
    virtual void ShowMessage(std::string_view text) = 0;
    virtual void ShowErrorBox(std::string_view text) = 0;
};

// Installs presenter (not owned) and returns the previous one; nullptr restores
// the real dialogs.
MessagePresenter* SetMessagePresenter(MessagePresenter* presenter);

// The plain message dialog.
void ShowMessage(std::string_view text);
// The error box, with the full stop that error messages get when their last
// character sorts after ".".
void ShowErrorBox(std::string_view message);

// The error box's text for a message: a full stop is added when the message's
// last character sorts after ".".
std::string ErrorBoxText(std::string_view message);

}  // namespace kovra
