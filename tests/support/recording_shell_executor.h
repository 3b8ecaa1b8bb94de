// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/shell_execute.h"

namespace kovra::test {

// Records every shell call instead of opening anything, for as long as it lives.
// A null pointer argument is recorded as an empty optional.
class RecordingShellExecutor : public ShellExecutor {
public:
    struct Call {
        HWND owner;
        std::optional<std::string> operation, file, parameters, directory;
        int showCommand;
    };

    explicit RecordingShellExecutor(std::intptr_t result = SE_OK)
        : result(result), previous_(SetShellExecutor(this)) {}
    ~RecordingShellExecutor() override { SetShellExecutor(previous_); }

    std::intptr_t Execute(HWND owner, const char* operation, const char* file,
                          const char* parameters, const char* directory, int showCommand) override {
        calls.push_back(
            {owner, Text(operation), Text(file), Text(parameters), Text(directory), showCommand});
        return result;
    }

    std::intptr_t result;
    std::vector<Call> calls;

private:
    static std::optional<std::string> Text(const char* text) {
        if (text == nullptr)
            return std::nullopt;
        return std::string(text);
    }

    ShellExecutor* previous_;
};

}  // namespace kovra::test
