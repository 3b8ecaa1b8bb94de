// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/display_text.h"

#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace kovra {
namespace {

// Checks that bytes which are not valid UTF-8 become readable characters (0x9A gives š), valid
// UTF-8 stays whole, and an embedded NUL, kept by the explicit length 3, does not cut the text.
TEST(DisplayText, ShowsTheReadableText) {
    EXPECT_EQ(DisplayText("Corona \x9A"), QString::fromUtf8("Corona \u0161"));
    EXPECT_EQ(DisplayText("Fl\xE9g.ico"), QString::fromUtf8("Fl\u00E9g.ico"));
    EXPECT_EQ(DisplayText("\xE2\x82\xAC"), QString::fromUtf8("\u20AC"));
    EXPECT_EQ(DisplayText(std::string("a\0b", 3)).size(), 3);
}

}  // namespace
}  // namespace kovra
