// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/textfile.h"
#include "tests/support/bytes_read.h"
#include "tests/support/data_file_process.h"
#include "tests/support/work_dir.h"
#include "tests/support/worked_example.h"

namespace kovra {
namespace {

// Rounds an Extended to a Real48, so a case can give its rate as a plain literal instead of going
// through ParseAmount.
Real48 R(Extended x) {
    return ToReal48(x);
}

// A rate line has a fixed width: one column for a minus or a blank, one digit, the point, fourteen
// decimals, then E, a sign and four exponent digits. Zero keeps the same shape.
TEST(RateLine, FixedExponentForm) {
    struct Case {
        Real48 rate;
        const char* line;
    };
    // Decimal comma and thousands point for ParseAmount only; the lines expected below have a
    // decimal point whatever these are.
    const Separators comma{",", "."};
    // A Real48 holds about eleven to twelve decimal digits, and the line prints fifteen, so the
    // rounding shows: 1936,27 comes out as 1.93626999999955E+0003 and 1e38 as
    // 9.99999999999918E+0037. These tails are the exact stored values and must not be tidied. In
    // the last case the digits 3.435973836796875 lose their final 5 and end in 688.
    const Case cases[] = {
        {Real48{}, " 0.00000000000000E+0000"},
        {R(ParseAmount("1936,27", comma)), " 1.93626999999955E+0003"},
        {R(ParseAmount("0,71", comma)), " 7.10000000000036E-0001"},
        {R(-ParseAmount("1936,27", comma)), "-1.93626999999955E+0003"},
        {R(1), " 1.00000000000000E+0000"},
        {R(1e38L), " 9.99999999999918E+0037"},
        {R(3e-39L), " 2.99999999999964E-0039"},
        // 34359738367.96875 has sixteen digits: the halfway case goes up.
        {R(34359738367.96875L), " 3.43597383679688E+0010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = RateLine(c.rate);
        EXPECT_EQ(line, c.line);
        // 1 + 1 + 1 + 14 + 1 + 1 + 4 = 23 characters, for negative rates too.
        EXPECT_EQ(line.size(), 23u);
    }
}

// Fifteen printed digits are enough to find the same Real48 again, so saving and loading a rate
// repeatedly cannot make it drift. The fixed seed gives the same 2000 bit patterns on every run.
TEST(RateLine, ReadsBackToTheSameReal48) {
    std::uint64_t seed = 12345;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        Real48 rate;
        // The shift begins at bit 8 because the lowest bits of such a generator repeat after short
        // periods; the six bytes come from bits 8 to 55.
        for (int b = 0; b < 6; ++b)
            rate.bytes[b] = static_cast<std::uint8_t>(seed >> (8 * b + 8));
        // A zero exponent byte means the number zero whatever the other five bytes hold, so those
        // bytes could not come back from the text.
        if (rate.bytes[0] == 0)
            continue;
        const std::string line = RateLine(rate);
        // The sign column is cut off before parsing and put back as a factor of 1 or -1.
        ASSERT_EQ(ToReal48(ParseFileReal(line.substr(1)) * (line[0] == '-' ? -1 : 1)), rate)
            << line;
    }
}

// The 48 bytes are 6 for the name, 25 for the rate, 3 for the decimals and 14 for the flag file,
// each with its CR LF.
TEST(SettingsFile, WorkedExampleIsFortyEightBytes) {
    test::TempWorkDir dir;
    Selection selection;
    selection.MoneyName = "Lira";
    selection.Rate = ToReal48(ParseAmount("1936,27", Separators{",", "."}));
    selection.Decimals = 2;
    selection.FlagFile = "Flgitaly.ico";
    auto writer = TextFileWriter::Create(kSettingsFileName);
    ASSERT_TRUE(writer);
    WriteSettings(*writer, selection);
    // WriteSettings leaves the commit to its caller, so it has to come before the file is compared
    // and reopened.
    writer->Commit();
    const std::string expected = test::kWorkedExample;
    EXPECT_EQ(expected.size(), 48u);
    EXPECT_EQ(test::ReadFileBytes(kSettingsFileName), expected);

    auto reader = TextFileReader::Open(kSettingsFileName);
    ASSERT_TRUE(reader);
    Selection loaded;
    ReadSettings(*reader, loaded);
    EXPECT_EQ(loaded.MoneyName, selection.MoneyName);
    EXPECT_EQ(loaded.Rate, selection.Rate);
    EXPECT_EQ(loaded.Decimals, selection.Decimals);
    EXPECT_EQ(loaded.FlagFile, selection.FlagFile);
}

// One text to read and the selection it must leave. When an error is expected, the fields still
// count: those read before it keep their values, the later ones stay zero or empty.
struct ReadCase {
    const char* name;
    std::string content;
    std::string moneyName;
    Extended rate;
    int decimals;
    std::string flagFile;
    const char* error;  // message of the error that ends the read, or nullptr
};

// Decimals keep only their low byte: 300 gives 300 - 256 = 44, and -1 gives 255. Reading a number
// passes over empty lines, so with an empty rate line the 7 becomes the rate and "flag" fails as
// the decimals. A file that ends early is no error.
TEST(SettingsFile, ReadingRules) {
    const ReadCase cases[] = {
        {"plain", "Lira\r\n1936.27\r\n2\r\nFlgitaly.ico\r\n", "Lira", 1936.27L, 2, "Flgitaly.ico",
         nullptr},
        {"empty file", "", "", 0, 0, "", nullptr},
        {"LF line ends", "Lira\n 1.5\n3\nflag.ico\n", "Lira", 1.5L, 3, "flag.ico", nullptr},
        {"word after the rate", "X\r\n  1.5 word\r\n4\r\nf\r\n", "X", 1.5L, 4, "f", nullptr},
        {"two lines only", "X\r\n2\r\n", "X", 2, 0, "", nullptr},
        {"blanks kept in text", " X \r\n1\r\n1\r\n f \r\n", " X ", 1, 1, " f ", nullptr},
        {"decimals keep low byte", "X\r\n1\r\n300\r\nf\r\n", "X", 1, 44, "f", nullptr},
        {"decimals -1", "X\r\n1\r\n-1\r\nf\r\n", "X", 1, 255, "f", nullptr},
        {"decimals hexadecimal", "X\r\n1\r\n$A\r\nf\r\n", "X", 1, 10, "f", nullptr},
        {"hexadecimal with leading zeros", "X\r\n1\r\n$00000000A\r\nf\r\n", "X", 1, 10, "f",
         nullptr},
        {"largest hexadecimal", "X\r\n1\r\n$7FFFFFFF\r\nf\r\n", "X", 1, 255, "f", nullptr},
        {"hexadecimal beyond 32-bit signed", "X\r\n1\r\n$80000000\r\nf\r\n", "X", 1, 0, "",
         "Invalid numeric input"},
        {"hexadecimal -1", "X\r\n1\r\n$FFFFFFFF\r\nf\r\n", "X", 1, 0, "", "Invalid numeric input"},
        {"lines after the fourth", "X\r\n1\r\n1\r\nf\r\nmore\r\n", "X", 1, 1, "f", nullptr},
        {"Ctrl-Z ends the file", "X\r\n1\x1a\r\n5\r\nf\r\n", "X", 1, 0, "", nullptr},
        {"comma in the rate", "Lira\r\n1936,27\r\n2\r\nf\r\n", "Lira", 0, 0, "",
         "Invalid numeric input"},
        {"decimals 5.0", "X\r\n1\r\n5.0\r\nf\r\n", "X", 1, 0, "", "Invalid numeric input"},
        {"empty rate line", "X\r\n\r\n7\r\nflag\r\n", "X", 7, 0, "", "Invalid numeric input"},
        {"rate too large", "X\r\n2E38\r\n1\r\nf\r\n", "X", 0, 0, "", "Floating point overflow"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TextFileReader reader{c.content};
        Selection selection;
        try {
            ReadSettings(reader, selection);
            EXPECT_EQ(c.error, nullptr) << "no error raised";
        } catch (const Exception& error) {
            // This must be an ASSERT: it leaves the test before EXPECT_STREQ could compare the
            // message with a null pointer.
            ASSERT_NE(c.error, nullptr) << error.what();
            EXPECT_STREQ(error.what(), c.error);
        }
        // Checked after a failed read as well, which pins down how far the selection was filled.
        EXPECT_EQ(selection.MoneyName, c.moneyName);
        EXPECT_EQ(selection.Rate, ToReal48(c.rate));
        EXPECT_EQ(selection.Decimals, c.decimals);
        EXPECT_EQ(selection.FlagFile, c.flagFile);
    }
}

// A valid file padded to 2 GB loads at once: the reader stops after the four
// lines and never reads the padding.
TEST(SettingsFile, PaddedFileIsReadOnlyAsFarAsItsFourLines) {
    test::TempWorkDir dir;
    test::WriteFileBytes(kSettingsFileName, test::kWorkedExample);
    std::filesystem::resize_file(kSettingsFileName, std::uintmax_t{2} << 30);  // sparse
    // The count covers the whole process, so it is taken after the file is written and only the
    // difference is judged.
    const std::uint64_t before = test::BytesReadByProcess();
    Selection selection;
    {
        auto reader = TextFileReader::Open(kSettingsFileName);
        ASSERT_TRUE(reader);
        ReadSettings(*reader, selection);
    }
    // 16 KB leaves room for buffered reading beyond the 48 bytes needed, yet is far below the 2 GB
    // of the file.
    EXPECT_LT(test::BytesReadByProcess() - before, 16u * 1024);
    EXPECT_EQ(selection.MoneyName, "Lira");
    EXPECT_EQ(selection.Rate, ToReal48(ParseFileReal("1.93626999999955E+0003")));
    EXPECT_EQ(selection.Decimals, 2);
    EXPECT_EQ(selection.FlagFile, "Flgitaly.ico");
}

// Two programs at once, each a process of its own: a save at the end from a
// program that changed nothing of the selection since it last read or wrote
// the file leaves another program's newer file alone; any change of its own
// writes its whole selection, and so does every choice, even of the currency
// it saved last. When no other program wrote the file, a save writes the four
// lines as it always does, and a fifth line goes.
TEST(SettingsFile, ASaveWithoutAChangeLeavesAnotherProgramsNewerFileAlone) {
    // The four lines that "choose NAME" and the given decimals give.
    const auto chosen = [](const std::string& name, int decimals) {
        // With "Yen" and 2 this gives the lines Yen, 2.00000000000000E+0000 after a blank, 2 and
        // Yen.ico.
        return name + "\r\n" + RateLine(ToReal48(2)) + "\r\n" + std::to_string(decimals) + "\r\n" +
               name + ".ico\r\n";
    };
    const std::string example = test::kWorkedExample;
    const std::string threeDecimals = test::WorkedExampleWithDecimals(3);
    // Each case has a name, the file at the start, the steps in order and the file at the end. A
    // step names program 0 or 1 and its command; -1 stands for neither and writes the given bytes
    // as the file. In the third case "save-choice" writes Dollaro over the newer Yen, and program
    // 1, unchanged since its own save, then leaves Dollaro alone. Where program 1 chooses without
    // loading first, the decimals stay 0.
    const std::vector<test::TwoProgramsCase> cases = {
        {"the other chose the Yen, this one exits",
         example,
         {{0, "load-settings"},
          {1, "load-settings"},
          {1, "choose Yen"},
          {1, "save-settings"},
          {0, "save-settings"}},
         chosen("Yen", 2)},
        {"both chose: the later choice",
         example,
         {{0, "load-settings"},
          {1, "load-settings"},
          {1, "choose Yen"},
          {1, "save-settings"},
          {0, "choose Lira"},
          {0, "save-settings"}},
         chosen("Lira", 2)},
        {"this one chose again the currency it saved last",
         example,
         {{0, "load-settings"},
          {0, "choose Dollaro"},
          {0, "save-choice"},
          {1, "load-settings"},
          {1, "choose Yen"},
          {1, "save-choice"},
          {0, "choose Dollaro"},
          {0, "save-choice"},
          {0, "save-settings"},
          {1, "save-settings"}},
         chosen("Dollaro", 2)},
        {"this one changed the decimals: its whole selection",
         example,
         {{0, "load-settings"},
          {1, "load-settings"},
          {1, "choose Yen"},
          {1, "save-settings"},
          {0, "decimals 3"},
          {0, "save-settings"}},
         threeDecimals},
        {"a file written by hand meanwhile",
         example,
         {{0, "load-settings"}, {-1, example + "fifth\r\n"}, {0, "save-settings"}},
         example + "fifth\r\n"},
        {"no other writer: the fifth line goes",
         example + "fifth\r\n",
         {{0, "load-settings"}, {0, "save-settings"}},
         example},
        {"no file at first, made by the other meanwhile",
         "",
         {{0, "load-settings"}, {1, "choose Yen"}, {1, "save-settings"}, {0, "save-settings"}},
         chosen("Yen", 0)},
        {"a save after a save of its own",
         example,
         {{0, "load-settings"},
          {0, "choose Yen"},
          {0, "save-settings"},
          {0, "decimals 4"},
          {0, "save-settings"}},
         chosen("Yen", 4)},
    };
    test::RunTwoPrograms(kSettingsFileName, cases);
}

}  // namespace
}  // namespace kovra
