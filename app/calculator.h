// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keypad calculator: the upper display's text is the operand, one pending
// operation, no precedence. Operations are completed left to right: an operator
// key pressed while an operation is in progress first completes it as "=" would.

#include <string>
#include <string_view>

#include "app/amount.h"

namespace kovra {

class Calculator {
public:
    enum class Outcome {
        Done,
        DivisionImpossible,  // "/" with an empty or "0" display: the caller says "No Poss."
    };

    // A digit key: its caption is appended to the display, unchecked.
    static void Append(std::string& display, std::string_view caption);

    // "+", "-", "/" or "*"; any other caption does nothing. On an error (a display
    // that is not an amount, a result out of range) nothing changes.
    Outcome Operator(std::string& display, std::string_view op);

    // "=": completes the operation in progress and shows its result in the
    // display; with none in progress nothing happens. On an error nothing changes.
    Outcome Equals(std::string& display);

    const Real48& Accumulator() const { return accumulator_; }
    const std::string& PendingOp() const { return pendingOp_; }
    bool OperationInProgress() const { return inProgress_; }

private:
    // The result of Accumulator PendingOp display, or nothing when it is a
    // division by an empty or "0" display.
    bool Complete(const std::string& display, Real48& result) const;

    Real48 accumulator_;
    std::string pendingOp_;
    bool inProgress_ = false;  // an operator key since start or since the last "="
};

}  // namespace kovra
