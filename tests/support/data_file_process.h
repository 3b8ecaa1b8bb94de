// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/work_dir.h"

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
        return Answer();
    }
    // The answer to the next command sent and not yet answered.
    std::string Answer() {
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

// Waits until another process holds the save lock of file, as a save does
// while it writes and flushes; false when none does within a few seconds.
inline bool WaitUntilSaving(const char* file) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = open(file, O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (fd >= 0)
            close(fd);  // drops the lock if this probe took it
        if (held)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// A case of two programs at once, each a DataFileProcess, working on one data
// file: the file's bytes at the start (none when empty), the steps in order and
// its bytes at the end.
struct TwoProgramsCase {
    struct Step {
        int program;          // 0 or 1; -1: the test itself writes the file
        std::string command;  // or the bytes it writes
    };
    const char* what;
    std::string start;
    std::vector<Step> steps;
    std::string end;
};

// Runs each case in a working directory of its own. Every command must succeed,
// but for "not found" while a case has no file at the start.
inline void RunTwoPrograms(const char* file, const std::vector<TwoProgramsCase>& cases) {
    for (const TwoProgramsCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkDir dir;
        if (!c.start.empty())
            WriteFileBytes(file, c.start);
        DataFileProcess programs[2];
        for (const TwoProgramsCase::Step& step : c.steps) {
            SCOPED_TRACE(std::to_string(step.program) + ": " + step.command);
            if (step.program < 0) {
                WriteFileBytes(file, step.command);
                continue;
            }
            const std::string answer = programs[step.program].Ask(step.command);
            EXPECT_TRUE(answer == "ok" || answer == "saved" || answer == "loaded" ||
                        (answer == "not found" && c.start.empty()))
                << answer;
        }
        EXPECT_EQ(ReadFileBytes(file), c.end);
    }
}

}  // namespace kovra::test
