// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calculator.h"

namespace kovra {

namespace {

// Runs a chain of keypad operations: Operator stores the operand and the pending sign and empties
// the display for the next number, Complete applies the sign, and Equals shows the result.
// Intermediate results are rounded to Real48, and 2 + 3 * 4 gives 20.
bool IsOperator(std::string_view op) {
    return op == "+" || op == "-" || op == "/" || op == "*";
}

}  // namespace

void Calculator::Append(std::string& display, std::string_view caption) {
    display += caption;
}

bool Calculator::Complete(const std::string& display, Real48& result) const {
    const Extended accumulator = FromReal48(accumulator_);
    if (pendingOp_ == "/") {
        // The test is on the text: "0.00" passes it and makes Divide throw EZeroDivide.
        if (display.empty() || display == "0")
            return false;
        result = ToReal48(Divide(accumulator, ParseAmount(display)));
    } else if (pendingOp_ == "+") {
        result = ToReal48(Add(accumulator, ParseAmount(display)));
    } else if (pendingOp_ == "-") {
        result = ToReal48(Subtract(accumulator, ParseAmount(display)));
    } else {
        result = ToReal48(Multiply(accumulator, ParseAmount(display)));
    }
    return true;
}

Calculator::Outcome Calculator::Operator(std::string& display, std::string_view op) {
    if (!IsOperator(op))
        return Outcome::Done;
    // Computed in a local so that an exception leaves the display and the members as they were.
    Real48 accumulator;
    if (inProgress_) {
        if (!Complete(display, accumulator)) {
            accumulator_ = Real48{};
            display.clear();
            inProgress_ = false;
            return Outcome::DivisionImpossible;
        }
    } else {
        // accumulator_ is zero while no operation is in progress, so each branch yields the
        // display's amount.
        const Extended x = ParseAmount(display);
        const Extended previous = FromReal48(accumulator_);
        if (op == "+") {
            accumulator = ToReal48(Add(previous, x));
        } else if (op == "-") {
            accumulator = ToReal48(Subtract(x, previous));
        } else {
            accumulator = ToReal48(x);
        }
    }
    accumulator_ = accumulator;
    display.clear();
    pendingOp_ = std::string(op);
    inProgress_ = true;
    return Outcome::Done;
}

Calculator::Outcome Calculator::Equals(std::string& display) {
    if (!inProgress_)
        return Outcome::Done;
    Real48 result;
    if (!Complete(display, result)) {
        accumulator_ = Real48{};
        display.clear();
        inProgress_ = false;
        return Outcome::DivisionImpossible;
    }
    // The general form has no thousands separators, so ParseAmount can read the result as the next
    // operand.
    display = FormatAmount(FromReal48(result), AmountForm::General, kPrecision, 0);
    accumulator_ = Real48{};
    inProgress_ = false;
    return Outcome::Done;
}

}  // namespace kovra
