// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/exceptions.h"
#include "tests/support/work_dir.h"

namespace kovra {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::TempWorkDir;
using test::WriteFileBytes;

TEST(TextFileReader, LineEndsAndEndOfFile) {
    struct Case {
        const char* content;
        std::vector<std::string> lines;  // the first reads, then empty at the end
    };
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b", ""}},
        {"a\rb", {"a", "b", ""}},        // a lone CR ends a line; last line whole
        {"a\nb\r\nc", {"a", "b", "c"}},  // a lone LF ends a line too
        {"a\n\nb", {"a", "", "b"}},      // empty lines stay empty lines
        {" a b \r\n", {" a b ", ""}},    // blanks are part of the text
        {"a\x1a"
         "b\r\nc",
         {"a", "", ""}},  // Ctrl-Z ends the file
        {"", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.content)));
        TextFileReader reader{std::string(c.content)};
        for (const std::string& expected : c.lines)
            EXPECT_EQ(reader.ReadLine(), expected);
    }
}

TEST(TextFileReader, NumbersSkipBlanksAcrossLinesAndIgnoreTheRestOfTheirLine) {
    TextFileReader reader{std::string("\r\n  \t1.5 words\r\n\r\n42\nnext\r\n")};
    EXPECT_EQ(reader.ReadNumber(64), "1.5");
    EXPECT_EQ(reader.ReadNumber(32), "42");
    EXPECT_EQ(reader.ReadLine(), "next");
    EXPECT_EQ(reader.ReadNumber(32), "");  // end of file
}

TEST(TextFileReader, LongNumberIsCutAtItsLimit) {
    TextFileReader reader{std::string(70, '7') + "\r\nafter\r\n"};
    EXPECT_EQ(reader.ReadNumber(64), std::string(64, '7'));
    EXPECT_EQ(reader.ReadLine(), "after");
}

TEST(TextFileReader, LongLineIsReadWhole) {
    const std::string longText(1000, 'x');
    TextFileReader reader{longText + "\r\n"};
    EXPECT_EQ(reader.ReadLine(), longText);
}

TEST(ParseFileReal, Syntax) {
    struct Case {
        const char* text;
        long double value;
    };
    const Case valid[] = {
        {"1936.27", 1936.27L}, {"1.5E3", 1500.0L}, {".5", 0.5L},     {"5.", 5.0L},
        {".", 0.0L},           {"-2", -2.0L},      {"+1e-2", 0.01L}, {"", 0.0L},
    };
    for (const Case& c : valid) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFileReal(c.text), c.value);
    }
    EXPECT_EQ(ParseFileReal("1.93626999999955E+0003"), 1936.26999999955L);
    for (const char* invalid : {"1936,27", "-", "+", "1e", "1e+", "1.2.3", "abc", "0x10", "1 2"}) {
        SCOPED_TRACE(invalid);
        try {
            ParseFileReal(invalid);
            ADD_FAILURE() << "accepted";
        } catch (const EInOutError& error) {
            EXPECT_STREQ(error.what(), "Invalid numeric input");
        }
    }
}

TEST(ParseFileInteger, Syntax) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    for (const Case& c : {Case{"2", 2}, Case{"300", 300}, Case{"-1", -1}, Case{"+7", 7},
                          Case{"$A", 10}, Case{"$ff", 255}, Case{"", 0},
                          Case{"2147483647", 2147483647}, Case{"-2147483648", INT32_MIN}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFileInteger(c.text), c.value);
    }
    for (const char* invalid : {"5.0", "$", "-", "2147483648", "$G", "1e2", "0x1"}) {
        SCOPED_TRACE(invalid);
        EXPECT_THROW(ParseFileInteger(invalid), EInOutError);
    }
}

TEST(TextFileWriter, WritesCrLfLinesAndReplacesTheFile) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "old content that is longer\r\n");
    auto writer = TextFileWriter::Create("f.txt");
    ASSERT_TRUE(writer);
    writer->WriteLine("one");
    writer->WriteLine("");
    writer->Commit();
    EXPECT_EQ(ReadFileBytes("f.txt"), "one\r\n\r\n");
}

TEST(TextFileWriter, UncommittedWriterLeavesTheOldFileAndNoTemporary) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "old\r\n");
    {
        auto writer = TextFileWriter::Create("f.txt");
        ASSERT_TRUE(writer);
        writer->WriteLine("new");
    }
    EXPECT_EQ(ReadFileBytes("f.txt"), "old\r\n");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(TextFileWriter, CannotWriteReadOnlyFileOrFolderOrMissingFolder) {
    TempWorkDir dir;
    WriteFileBytes("ro.txt", "keep");
    chmod("ro.txt", 0444);
    EXPECT_FALSE(TextFileWriter::Create("ro.txt"));
    EXPECT_EQ(ReadFileBytes("ro.txt"), "keep");

    std::filesystem::create_directory("locked");
    chmod("locked", 0555);
    EXPECT_FALSE(TextFileWriter::Create("locked/f.txt"));
    EXPECT_FALSE(FileExists("locked/f.txt"));

    EXPECT_FALSE(TextFileWriter::Create("missing/f.txt"));
    std::filesystem::create_directory("folder.txt");
    EXPECT_FALSE(TextFileWriter::Create("folder.txt"));
}

TEST(TextFileWriter, KeepsTheFilesPermissions) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "old");
    chmod("f.txt", 0640);
    auto writer = TextFileWriter::Create("f.txt");
    ASSERT_TRUE(writer);
    writer->Commit();
    struct stat st {};
    ASSERT_EQ(stat("f.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TextFileWriter, ReplacesTheFileALinkPointsToAndKeepsTheLink) {
    TempWorkDir dir;
    std::filesystem::create_directory("elsewhere");
    WriteFileBytes("elsewhere/f.txt", "old\r\n");
    std::filesystem::create_symlink("elsewhere/f.txt", "f.txt");
    auto writer = TextFileWriter::Create("f.txt");
    ASSERT_TRUE(writer);
    writer->WriteLine("new");
    writer->Commit();
    EXPECT_TRUE(std::filesystem::is_symlink("f.txt"));
    EXPECT_EQ(ReadFileBytes("elsewhere/f.txt"), "new\r\n");
}

TEST(TextFileReader, MissingFileOrFolderCannotBeOpened) {
    TempWorkDir dir;
    EXPECT_FALSE(TextFileReader::Open("missing.txt"));
    std::filesystem::create_directory("folder.txt");
    EXPECT_FALSE(TextFileReader::Open("folder.txt"));
}

}  // namespace
}  // namespace kovra
