// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/message_dialog.h"

namespace kovra::test {

// Records every message box instead of showing it, for as long as it lives.
class RecordingMessages : public MessagePresenter {
public:
    RecordingMessages() : previous_(SetMessagePresenter(this)) {}
    ~RecordingMessages() override { SetMessagePresenter(previous_); }

    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void ShowErrorBox(std::string_view text) override { errors.emplace_back(text); }
    void Clear() {
        messages.clear();
        errors.clear();
    }

    std::vector<std::string> messages;  // plain message dialogs
    std::vector<std::string> errors;    // error boxes, full stop included

private:
    MessagePresenter* previous_;
};

}  // namespace kovra::test
