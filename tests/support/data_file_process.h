// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace kovra::test {

// Runs tests/support/data_file_process.cpp as a separate process in the current
// working directory, with a pipe each way, for as long as the object lives.
// Tests that use it are built with KOVRA_DATA_FILE_PROCESS, its path.
class DataFileProcess {
public:
    DataFileProcess() {
        int toChild[2];
        int fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char* argv[] = {const_cast<char*>(KOVRA_DATA_FILE_PROCESS), nullptr};
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fdopen(fromChild[0], "r");
        if (error != 0)
            throw std::runtime_error("cannot start " + std::string(argv[0]));
    }
    ~DataFileProcess() {
        close(in_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
        fclose(out_);
    }
    DataFileProcess(const DataFileProcess&) = delete;
    DataFileProcess& operator=(const DataFileProcess&) = delete;

    // Sends a command without waiting for its answer.
    void Send(const std::string& command) {
        const std::string line = command + "\n";
        if (write(in_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            throw std::runtime_error("cannot send " + command);
    }
    // Sends a command and returns its answer.
    std::string Ask(const std::string& command) {
        Send(command);
        char answer[256] = {};
        if (fgets(answer, sizeof answer, out_) == nullptr)
            return "no answer";
        std::string text(answer);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Ends the process at once, as kill -9 does.
    void Kill() {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    FILE* out_ = nullptr;
};

}  // namespace kovra::test
