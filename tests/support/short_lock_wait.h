// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

#include "platform/textfile.h"

namespace kovra::test {

// A save's wait for a lock that another program holds, cut short for tests, for
// as long as it lives; it counts the waits begun and ended.
class ShortLockWait : public LockWait {
public:
    explicit ShortLockWait(std::chrono::milliseconds limit = std::chrono::milliseconds(200))
        : limit_(limit), previous_(SetLockWait(this)) {}
    ~ShortLockWait() override { SetLockWait(previous_); }
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;

    std::chrono::milliseconds Limit() const override { return limit_; }
    void Started() override { ++started; }
    void Finished() override { ++finished; }

    int started = 0;
    int finished = 0;

private:
    std::chrono::milliseconds limit_;
    LockWait* previous_;
};

}  // namespace kovra::test
