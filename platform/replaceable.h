// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A process-wide service that tests may stand in for: calls go to the real one
// unless a replacement is installed.

#include <utility>

namespace kovra {

template <class Service>
class Replaceable {
public:
    explicit Replaceable(Service& real) : real_(real) {}

    // Installs replacement (not owned) and returns the one it displaces;
    // nullptr puts the real service back.
    Service* Replace(Service* replacement) { return std::exchange(replacement_, replacement); }

    Service& operator*() const { return replacement_ != nullptr ? *replacement_ : real_; }
    Service* operator->() const { return &**this; }

private:
    Service& real_;
    Service* replacement_ = nullptr;
};

}  // namespace kovra
