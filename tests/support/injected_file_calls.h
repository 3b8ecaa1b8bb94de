// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/textfile.h"

namespace kovra::test {

// Puts failing system calls in place of the text files' real ones for as long
// as it lives: the first lockInterruptions locks are interrupted by a signal
// (EINTR), every lock fails with lockError (0: locks work), reads fail with
// readError once readErrorAfter bytes have been read (never when unset), and
// unnamed files cannot be made, with unnamedError, where it is set (as on file
// systems that have none). Each lock asked for is recorded in locks.
class InjectedFileCalls : public FileCalls {
public:
    InjectedFileCalls() : previous_(SetFileCalls(this)) {}
    ~InjectedFileCalls() override { SetFileCalls(previous_); }
    InjectedFileCalls(const InjectedFileCalls&) = delete;
    InjectedFileCalls& operator=(const InjectedFileCalls&) = delete;

    int Lock(int fd, int operation) override {
        locks.push_back({operation & ~LOCK_NB, fcntl(fd, F_GETFL) & O_ACCMODE});
        if (lockInterruptions > 0) {
            --lockInterruptions;
            return EINTR;
        }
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

    // A lock asked for: its operation (LOCK_SH, LOCK_EX, LOCK_UN) and the access
    // mode of its descriptor (O_RDONLY, O_WRONLY, O_RDWR).
    struct LockCall {
        int operation;
        int accessMode;
        bool operator==(const LockCall&) const = default;
    };

    int lockInterruptions = 0;
    int lockError = 0;
    int unnamedError = 0;
    std::optional<std::size_t> readErrorAfter;
    int readError = EIO;
    std::vector<LockCall> locks;

private:
    FileCalls* previous_;
    std::size_t bytesRead_ = 0;
};

}  // namespace kovra::test
