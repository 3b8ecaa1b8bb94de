// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>

#include "platform/textfile.h"

namespace kovra::test {

// Puts failing system calls in place of the text files' real ones for as long
// as it lives: every lock fails with lockError (0: locks work), reads fail with
// readError once readErrorAfter bytes have been read (never when unset), and
// unnamed files cannot be made, with unnamedError, where it is set (as on file
// systems that have none).
class InjectedFileCalls : public FileCalls {
public:
    InjectedFileCalls() : previous_(SetFileCalls(this)) {}
    ~InjectedFileCalls() override { SetFileCalls(previous_); }
    InjectedFileCalls(const InjectedFileCalls&) = delete;
    InjectedFileCalls& operator=(const InjectedFileCalls&) = delete;

    int Lock(int fd, int operation) override {
        return lockError != 0 ? lockError : FileCalls::Lock(fd, operation);
    }

    int OpenUnnamed(int folderFd, mode_t mode) override {
        if (unnamedError == 0)
            return FileCalls::OpenUnnamed(folderFd, mode);
        errno = unnamedError;
        return -1;
    }

    ssize_t Read(int fd, void* buffer, std::size_t size) override {
        if (!readErrorAfter)
            return FileCalls::Read(fd, buffer, size);
        if (bytesRead_ >= *readErrorAfter) {
            errno = readError;
            return -1;
        }
        const ssize_t n = FileCalls::Read(fd, buffer, std::min(size, *readErrorAfter - bytesRead_));
        if (n > 0)
            bytesRead_ += static_cast<std::size_t>(n);
        return n;
    }

    int lockError = 0;
    int unnamedError = 0;
    std::optional<std::size_t> readErrorAfter;
    int readError = EIO;

private:
    FileCalls* previous_;
    std::size_t bytesRead_ = 0;
};

}  // namespace kovra::test
