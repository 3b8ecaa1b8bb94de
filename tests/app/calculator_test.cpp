// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calculator.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kovra {
namespace {

// Plays keys separated by blanks on a fresh calculator: digits, separators, "00"
// and "000" are appended, "C" clears the display, the rest are operators and "=".
struct KeyRun {
    // The text being typed and, after an operator or "=", whatever the calculator leaves there.
    // Each key acts on what the previous one left, so digits typed after a result extend it.
    std::string display;
    std::vector<std::string> displays;  // after each "="
    int noPoss = 0;
    // Exception texts in key order. A failed key does not end the run, so later keys still act on
    // the state it left.
    std::vector<std::string> errors;
    Calculator calculator;

    // The whole sequence is played during construction, so the separators must be set before a
    // KeyRun is created.
    explicit KeyRun(const std::string& keys) {
        std::istringstream in(keys);
        for (std::string key; in >> key;) {
            try {
                if (key == "=") {
                    if (calculator.Equals(display) == Calculator::Outcome::DivisionImpossible)
                        ++noPoss;
                    // Reached after a refused division too, but skipped when Equals throws, so
                    // this list can be shorter than the number of "=" keys.
                    displays.push_back(display);
                } else if (key == "+" || key == "-" || key == "*" || key == "/") {
                    if (calculator.Operator(display, key) ==
                        Calculator::Outcome::DivisionImpossible)
                        ++noPoss;
                } else if (key == "C") {
                    display.clear();
                } else {
                    // A token is appended whole, which lets a test enter "1E38" as a single key.
                    Calculator::Append(display, key);
                }
            } catch (const Exception& error) {
                errors.emplace_back(error.what());
            }
        }
    }
};

class CalculatorTest : public testing::Test {
protected:
    // The separators are global state: decimal first, thousands second. TearDown puts the defaults
    // back so that later tests don't inherit these.
    void SetUp() override { SetCurrentSeparators(Separators{",", "."}); }
    void TearDown() override { SetCurrentSeparators(Separators{}); }
};

TEST_F(CalculatorTest, KeySequences) {
    struct Case {
        const char* keys;
        const char* display;
    };
    // In "5 + 2 * 3 =" the "*" first completes 5 + 2, then "=" gives 7 * 3 = 21. In "1 0 - 3 = 5"
    // the 5 is appended to the result 7, giving 75. Results carry 12 significant digits, so
    // 1000000000000, which needs 13, appears as 1E12.
    const Case cases[] = {
        {"1 0 - 3 =", "7"},
        {"1 + 2 + 3 =", "6"},
        // Operations run left to right without precedence.
        {"1 0 - 3 - 2 =", "5"},
        {"1 0 + 5 - 3 =", "12"},
        {"2 * 3 * 4 =", "24"},
        {"5 + 2 * 3 =", "21"},
        {"8 / 2 =", "4"},
        {"1 0 / 3 =", "3,33333333333"},
        {"2 / 3 =", "0,666666666667"},
        {"1 , 5 + 2 , 2 5 =", "3,75"},
        {"1 000 000 * 1 000 000 =", "1E12"},
        {"5 + C 3 =", "8"},
        {"1 0 - 3 = 5", "75"},
        {", + 1 =", "1"},
        {"1 0 - 3 = * 2 =", "14"},
        {"=", ""},
        {"0 0 1 + 1 =", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const KeyRun run(c.keys);
        EXPECT_EQ(run.display, c.display);
        EXPECT_TRUE(run.errors.empty()) << testing::PrintToString(run.errors);
        EXPECT_EQ(run.noPoss, 0);
    }
}

TEST_F(CalculatorTest, RepeatedEqualsKeepsTheResult) {
    struct Case {
        const char* keys;
        std::vector<std::string> displays;
    };
    const Case cases[] = {
        {"1 0 - 3 = = =", {"7", "7", "7"}},
        {"2 * 3 = =", {"6", "6"}},
        {"8 / 2 = = =", {"4", "4", "4"}},
        {"1 + 2 = =", {"3", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const KeyRun run(c.keys);
        EXPECT_EQ(run.displays, c.displays);
        // "=" leaves zero in the accumulator; the result lives on in the display alone.
        EXPECT_EQ(run.calculator.Accumulator(), Real48{});
    }
}

TEST_F(CalculatorTest, DivisionByEmptyOrZeroDisplayIsRefused) {
    // Only an empty display or a plain "0" is refused this way; "0,0" raises an exception instead,
    // as ErrorsChangeNothing shows.
    for (const char* keys : {"8 / 0 =", "8 / =", "8 / 0 +", "8 / 0 /"}) {
        SCOPED_TRACE(keys);
        const KeyRun run(keys);
        EXPECT_EQ(run.noPoss, 1);
        EXPECT_EQ(run.display, "");
        EXPECT_EQ(run.calculator.Accumulator(), Real48{});
        // The refused key does not replace the pending operator: after "8 / 0 +" it is still "/".
        EXPECT_EQ(run.calculator.PendingOp(), "/");
        EXPECT_FALSE(run.calculator.OperationInProgress());
        EXPECT_TRUE(run.errors.empty());
    }
}

TEST_F(CalculatorTest, ErrorsChangeNothing) {
    struct Case {
        const char* keys;
        const char* error;
        const char* display;
        Extended accumulator;
        const char* pendingOp;
    };
    // In "5 + +" the first "+" stores 5 and empties the display, so the second has no number to
    // read. 1E38 fits a Real48, but the product 1E76 does not.
    const Case cases[] = {
        {"8 / 0 , 0 =", "Floating point division by zero", "0,0", 8, "/"},
        {"0 / 0 , 0 =", "Invalid floating point operation", "0,0", 0, "/"},
        {"+", "'' is not a valid floating point value", "", 0, ""},
        {"5 + +", "'' is not a valid floating point value", "", 5, "+"},
        {"1 , 2 , 3 +", "'1,2,3' is not a valid floating point value", "1,2,3", 0, ""},
        {"5 + 1 . 5 =", "'1.5' is not a valid floating point value", "1.5", 5, "+"},
        {"1E38 * 1E38 =", "Floating point overflow", "1E38", 1e38L, "*"},
        {"1E38 * 1E38 *", "Floating point overflow", "1E38", 1e38L, "*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const KeyRun run(c.keys);
        // Must stop the test here, since errors[0] below needs an element.
        ASSERT_EQ(run.errors.size(), 1u);
        EXPECT_EQ(run.errors[0], c.error);
        EXPECT_EQ(run.display, c.display);
        EXPECT_EQ(run.calculator.Accumulator(), ToReal48(c.accumulator));
        EXPECT_EQ(run.calculator.PendingOp(), c.pendingOp);
    }
}

TEST_F(CalculatorTest, MinusWithNoOperationInProgressStoresTheDisplay) {
    KeyRun run("1 0 -");
    // The first operand is stored as it is, 10, and not subtracted from the zero accumulator,
    // which would give -10.
    EXPECT_EQ(run.calculator.Accumulator(), ToReal48(10));
    EXPECT_EQ(run.calculator.PendingOp(), "-");
    EXPECT_EQ(run.display, "");
}

TEST_F(CalculatorTest, PointSeparatorLocale) {
    // Replaces the separators from SetUp, and has to come before the keys are played.
    SetCurrentSeparators(Separators{".", ","});
    const KeyRun run("1 . 5 + 2 . 2 5 =");
    EXPECT_EQ(run.display, "3.75");
    // With the point as decimal separator "1,5" is not a number, and the error comes when "+"
    // reads the display.
    const KeyRun comma("1 , 5 +");
    ASSERT_EQ(comma.errors.size(), 1u);
}

}  // namespace
}  // namespace kovra
