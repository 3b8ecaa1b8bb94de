// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Invariant checks for the fuzz targets: a broken invariant prints what broke and
// aborts, which libFuzzer reports as a crash and saves the input that caused it.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace kovra::fuzz {

inline void Require(bool holds, std::string_view what) {
    if (holds)
        return;
    std::fprintf(stderr, "broken invariant: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace kovra::fuzz
