// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace kovra::test {

// The bytes this process has read so far through read() and its kin, as the
// kernel counts them ("rchar" in /proc/self/io), whatever the reading code.
inline std::uint64_t BytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return 0;
}

}  // namespace kovra::test
