// SPDX-License-Identifier: GPL-3.0-or-later
#include "nazioni/rates_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/textfile.h"
#include "tests/support/bytes_read.h"
#include "tests/support/data_file_process.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/injected_file_calls.h"
#include "tests/support/work_dir.h"

namespace kovra {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::TempWorkDir;
using test::WriteFileBytes;

// The file as the table's defaults write it: 75 bytes plus the Marco row's text.
const std::string kDefaultFile =
    "1936,27\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
    "40,339\r\n1,61\r\n0\r\n\r\n";

// Gives all the lines the same text, so a later comparison can tell a line that was left alone
// from one that was set to empty.
RateTexts Filled(const std::string& text) {
    RateTexts texts;
    texts.fill(text);
    return texts;
}

// Starts from "old" in each line rather than from empty texts. A line that ReadRates skipped would
// still say "old", so the cases that expect empty lines prove that missing lines are cleared, not
// just left out.
RateTexts Read(const std::string& content) {
    TextFileReader reader(content);
    RateTexts texts = Filled("old");
    ReadRates(reader, texts);
    return texts;
}

TEST(RatesFile, RowsMatchTheirNamesAndFlags) {
    // The currency names that the main window shows, and the row order of the file.
    const char* const names[] = {"Lira",     "Dollaro", "FrancoF", "Marco",   "Peseta", "FiorinoO",
                                 "Sterlina", "Yen",     "FrancoB", "FrancoS", "Freedom"};
    const char* const flags[] = {"Flgitaly.ico", "Flgusa02.ico", "Flgfran.ico", "Flggerm.ico",
                                 "Flgspain.ico", "Flgneth.ico",  "Flguk.ico",   "Flgjapan.ico",
                                 "Flgbelg.ico",  "Flgswitz.ico", "Free.ico"};
    // Both arrays above hold 11 entries in file order. A new currency row needs an entry in each
    // of them, or this loop indexes past their ends.
    for (std::size_t row = 0; row < kCurrencyRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(kCurrencyRows[row].name, names[row]);
        EXPECT_EQ(kCurrencyRows[row].flagFile, flags[row]);
    }
}

TEST(RatesFile, DefaultsUseTheRegionalDecimalSeparator) {
    const RateTexts comma = DefaultRateTexts(",");
    const RateTexts point = DefaultRateTexts(".");
    const char* const commaTexts[] = {"1936,27", "1,170",   "6,559",  "1,95583", "166,386", "2,203",
                                      "0,71",    "130,960", "40,339", "1,61",    "0",       ""};
    const char* const pointTexts[] = {"1936.27", "1.170",   "6.559",  "1.95583", "166.386", "2.203",
                                      "0.71",    "130.960", "40.339", "1.61",    "0",       ""};
    for (std::size_t line = 0; line < kRatesLineCount; ++line) {
        SCOPED_TRACE(line);
        EXPECT_EQ(comma[line], commaTexts[line]);
        EXPECT_EQ(point[line], pointTexts[line]);
    }
}

TEST(RatesFile, DefaultsAreWrittenByteForByte) {
    TempWorkDir dir;
    ASSERT_TRUE(SaveRatesFile(kRatesFileName, DefaultRateTexts(",")));
    const std::string bytes = ReadFileBytes(kRatesFileName);
    EXPECT_EQ(bytes, kDefaultFile);
    // 75 + 7 = 82 bytes, counting the two-byte line end after each of the twelve lines, the empty
    // last one included.
    EXPECT_EQ(bytes.size(), 75u + std::string("1,95583").size());
}

TEST(RatesFile, ReadingRules) {
    const std::string longLine(300, 'x');
    struct Case {
        const char* what;
        std::string content;
        RateTexts expected;
    };
    // Texts not listed in an expected table are empty strings, so {"a", "b"} also demands ten
    // empty lines after them. The Ctrl-Z content is split into two literals because a hex escape
    // takes in every hex digit that follows: "\x1ac" would be one escape, not Ctrl-Z and a "c".
    const Case cases[] = {
        {"the written form", kDefaultFile, DefaultRateTexts(",")},
        {"empty file: every line empty", "", RateTexts{}},
        {"three lines: the other nine empty, the free name too",
         "1\r\n2\r\n3\r\n",
         {"1", "2", "3"}},
        {"blanks around the text stay", "  1,5 \r\n\t2\r\n", {"  1,5 ", "\t2"}},
        {"a long line is read whole", longLine + "\r\nb\r\n", {longLine, "b"}},
        {"a lone CR ends a line", "a\rb\r\nc", {"a", "b", "c"}},
        {"a lone LF ends a line", "a\nb\nc\n", {"a", "b", "c"}},
        {"a last line without its line end is read whole", "a\r\nlast", {"a", "last"}},
        {"an empty line stays empty", "a\r\n\r\nc\r\n", {"a", "", "c"}},
        {"Ctrl-Z ends the file",
         "a\r\nb\x1a"
         "c\r\nd\r\n",
         {"a", "b"}},
        {"lines after the twelfth are not read",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\nname\r\n13\r\n14\r\n",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.content), c.expected);
    }
}

TEST(RatesFile, SavedTextsReadBackExactly) {
    TempWorkDir dir;
    // The texts are kept as bytes, not as numbers: outer blanks, control characters, an exponent
    // and bytes that are not valid UTF-8 have to survive. None holds a CR, LF or Ctrl-Z, since
    // those would end a line or the file on the way back.
    const RateTexts texts{" 1936,27 ", "",     "abc",          std::string(100000, '7'),
                          "1.5E3",     "-0,5", "0,71",         "Ünïcode €",
                          "\t\x01",    "1,61", "K\xf8ge \x9a", "Zloty "};
    ASSERT_TRUE(SaveRatesFile(kRatesFileName, texts));
    // The second saved text is empty, so the "old" here shows that loading really sets that line.
    RateTexts loaded = Filled("old");
    ASSERT_EQ(LoadRatesFile(kRatesFileName, loaded), std::nullopt);
    EXPECT_EQ(loaded, texts);
}

TEST(RatesFile, SaveReplacesTheWholeFile) {
    TempWorkDir dir;
    // The old file is longer than the new one. Bytes written over its start without cutting the
    // rest would leave the two extra lines behind.
    WriteFileBytes(kRatesFileName, std::string(kDefaultFile) + "extra\r\nlines\r\n");
    ASSERT_TRUE(SaveRatesFile(kRatesFileName, DefaultRateTexts(",")));
    EXPECT_EQ(ReadFileBytes(kRatesFileName), kDefaultFile);
}

TEST(RatesFile, MissingFileLeavesTheTextsAlone) {
    TempWorkDir dir;
    RateTexts texts = DefaultRateTexts(".");
    // A missing file is reported by the return value, not by an exception, and differs from an
    // empty file, which sets every line to empty.
    EXPECT_EQ(LoadRatesFile(kRatesFileName, texts), OpenFailure::Missing);
    EXPECT_EQ(texts, DefaultRateTexts("."));
}

// A file that another writer holds is read all the same: a save never writes
// into the file it replaces.
TEST(RatesFile, FileHeldByAnotherWriterIsRead) {
    TempWorkDir dir;
    WriteFileBytes(kRatesFileName, kDefaultFile);
    // An flock lock belongs to the open file description, so this one would conflict with a lock
    // taken through the loader's own descriptor even though both are in one process. It is held
    // until the close at the end.
    const int lockFd = open(kRatesFileName, O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);
    RateTexts texts = Filled("old");
    EXPECT_EQ(LoadRatesFile(kRatesFileName, texts), std::nullopt);
    EXPECT_EQ(texts, DefaultRateTexts(","));
    close(lockFd);
}

// A read error part-way: the lines before it have their texts, the failing one
// and those after it keep theirs.
TEST(RatesFile, ReadErrorPartWayKeepsTheLinesReadBeforeIt) {
    TempWorkDir dir;
    WriteFileBytes(kRatesFileName, kDefaultFile);
    test::InjectedFileCalls calls;
    // 9 + 7 + 3 = 19 bytes: two whole lines, then "6,5" of "6,559". The third line must keep "old"
    // and not take the partial text.
    calls.readErrorAfter = std::string("1936,27\r\n1,170\r\n6,5").size();
    RateTexts texts = Filled("old");
    EXPECT_THROW(LoadRatesFile(kRatesFileName, texts), EInOutError);
    RateTexts expected = Filled("old");
    expected[0] = "1936,27";
    expected[1] = "1,170";
    EXPECT_EQ(texts, expected);
}

// The twelve lines of a file padded to 2 GB load without the padding being read.
TEST(RatesFile, PaddedFileIsReadOnlyAsFarAsItsTwelveLines) {
    TempWorkDir dir;
    WriteFileBytes(kRatesFileName, kDefaultFile);
    // The cast makes the shift 64 bits wide; 2 << 30 is 2147483648, one more than a 32-bit int can
    // hold.
    std::filesystem::resize_file(kRatesFileName, std::uintmax_t{2} << 30);  // sparse
    // The count covers the whole process, so it is taken after the file is set up and only the
    // difference is compared. The limit of 16384 bytes leaves room to read the 82 useful bytes
    // through a buffer, but not to go through the padding.
    const std::uint64_t before = test::BytesReadByProcess();
    RateTexts texts;
    EXPECT_EQ(LoadRatesFile(kRatesFileName, texts), std::nullopt);
    EXPECT_LT(test::BytesReadByProcess() - before, 16u * 1024);
    EXPECT_EQ(texts, DefaultRateTexts(","));
}

TEST(RatesFile, UnwritableFileOrFolderIsLeftAsItWas) {
    TempWorkDir dir;
    const std::string old = "old\r\n";
    const RateTexts texts = Filled("new");

    // A read-only file: it can still be loaded, but not saved over.
    WriteFileBytes(kRatesFileName, old);
    ASSERT_EQ(chmod(kRatesFileName, 0444), 0);
    RateTexts loaded;
    EXPECT_EQ(LoadRatesFile(kRatesFileName, loaded), std::nullopt);
    EXPECT_EQ(loaded[0], "old");
    // The folder is still writable here, and putting a new file in place of an old one needs only
    // that. The refusal therefore has to come from the mode of the file itself.
    EXPECT_FALSE(SaveRatesFile(kRatesFileName, texts));
    EXPECT_EQ(ReadFileBytes(kRatesFileName), old);

    // A read-only folder: no file is made.
    std::filesystem::create_directory("locked");
    // Mode bits do not hold back root, so this part relies on the tests running as an ordinary
    // user.
    ASSERT_EQ(chmod("locked", 0555), 0);
    EXPECT_FALSE(SaveRatesFile("locked/nazioni.vlt", texts));
    EXPECT_FALSE(FileExists("locked/nazioni.vlt"));
    // Checks for any entry at all, which also catches a temporary file left under another name.
    EXPECT_TRUE(std::filesystem::is_empty("locked"));
}

// Two programs with the table open at once, each a process of its own: a save
// writes the lines its program changed and keeps the file's current text in
// the others, so neither undoes the other. When no other program wrote the
// file, a save writes the whole table as it always does.
TEST(RatesFile, TwoProgramsKeepEachOthersChanges) {
    const std::string marco = "1,95583";
    std::string bSaved = kDefaultFile;
    bSaved.replace(bSaved.find(marco), marco.size(), "9,999");
    std::string bothSaved = bSaved;
    // The 4 is the length of "0,71", the text of row 6. The new text is one character shorter, so
    // the expected file shrinks by a byte.
    bothSaved.replace(bothSaved.find("0,71"), 4, "0,5");
    std::string aLast = kDefaultFile;
    aLast.replace(aLast.find(marco), marco.size(), "2");
    // The thirteenth line shows which way a save went: it survives when the save keeps another
    // writer's file, and it is dropped when the save writes its own twelve lines.
    const std::string handWritten = kDefaultFile + "a thirteenth line\r\n";
    // Each step names the program, 0 or 1, and its command; -1 stands for a direct write of the
    // given text to the file. In the first case program 0 still holds "1,95583" for row 3 when it
    // saves, yet "9,999" must stay because it never edited that row. In the last case only rows 3
    // and 6 were set, so the other ten lines come out empty, not as default rates.
    const std::vector<test::TwoProgramsCase> cases = {
        {"a close without an edit after another saved",
         kDefaultFile,
         {{0, "load-rates"},
          {1, "load-rates"},
          {1, "set-rate 3 9,999"},
          {1, "save-rates"},
          {0, "save-rates"}},
         bSaved},
        {"edits of different rows",
         kDefaultFile,
         {{0, "load-rates"},
          {1, "load-rates"},
          {1, "set-rate 3 9,999"},
          {1, "save-rates"},
          {0, "set-rate 6 0,5"},
          {0, "save-rates"}},
         bothSaved},
        {"edits of one row: the later save's",
         kDefaultFile,
         {{0, "load-rates"},
          {1, "load-rates"},
          {1, "set-rate 3 9,999"},
          {1, "save-rates"},
          {0, "set-rate 3 2"},
          {0, "save-rates"}},
         aLast},
        {"a file that another program wrote by hand, and no edit",
         kDefaultFile,
         {{0, "load-rates"}, {-1, handWritten}, {0, "save-rates"}},
         handWritten},
        {"no other writer: the table as always",
         handWritten,
         {{0, "load-rates"}, {0, "save-rates"}},
         kDefaultFile},
        {"no file at first, made by the other meanwhile",
         "",
         {{0, "load-rates"},
          {1, "load-rates"},
          {1, "set-rate 3 9,999"},
          {1, "save-rates"},
          {0, "set-rate 6 0,5"},
          {0, "save-rates"}},
         "\r\n\r\n\r\n9,999\r\n\r\n\r\n0,5\r\n\r\n\r\n\r\n\r\n\r\n"},
    };
    test::RunTwoPrograms(kRatesFileName, cases);
}

TEST(RatesFile, WriteErrorKeepsTheOldFileWhole) {
    TempWorkDir dir;
    WriteFileBytes(kRatesFileName, kDefaultFile);
    {
        // The new table needs 12 lines of 12 bytes, 144 in all, so the write breaks off in the
        // second line. The inner block keeps the limit to the save alone.
        test::FileSizeLimit limit(20);
        // A write that fails part-way throws, whereas a file or folder that may not be written
        // makes the save return false.
        EXPECT_THROW(SaveRatesFile(kRatesFileName, Filled("1234567890")), EInOutError);
    }
    EXPECT_EQ(ReadFileBytes(kRatesFileName), kDefaultFile);
    // No half-written temporary file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("."))
        ++files;
    // The one entry is the rates file itself.
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace kovra
