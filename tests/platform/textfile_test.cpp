// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "nazioni/rates_file.h"
#include "platform/exceptions.h"
#include "tests/support/bytes_read.h"
#include "tests/support/data_file_process.h"
#include "tests/support/injected_file_calls.h"
#include "tests/support/short_lock_wait.h"
#include "tests/support/work_dir.h"

namespace kovra {
namespace {

using test::FileExists;
using test::ReadFileBytes;
using test::TempWorkDir;
using test::WriteFileBytes;

// Every file, folder and link below the working directory.
std::set<std::string> Entries() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        names.insert(entry.path().lexically_relative(".").string());
    return names;
}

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
    // A chunk may end anywhere, between a CR and its LF too.
    for (const std::size_t chunkSize :
         {std::size_t{1}, std::size_t{2}, TextFileReader::kChunkSize}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::PrintToString(std::string(c.content)) + " in chunks of " +
                         std::to_string(chunkSize));
            TextFileReader reader{std::string(c.content), chunkSize};
            for (const std::string& expected : c.lines)
                EXPECT_EQ(reader.ReadLine(), expected);
        }
    }
}

TEST(TextFileReader, NumbersSkipBlanksAcrossLinesAndIgnoreTheRestOfTheirLine) {
    for (const std::size_t chunkSize :
         {std::size_t{1}, std::size_t{3}, TextFileReader::kChunkSize}) {
        SCOPED_TRACE(chunkSize);
        TextFileReader reader{std::string("\r\n  \t1.5 words\r\n\r\n42\nnext\r\n"), chunkSize};
        EXPECT_EQ(reader.ReadNumber(64), "1.5");
        EXPECT_EQ(reader.ReadNumber(32), "42");
        EXPECT_EQ(reader.ReadLine(), "next");
        EXPECT_EQ(reader.ReadNumber(32), "");  // end of file
    }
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

// A line is read whole across any number of chunks, however long.
TEST(TextFileReader, LineLongerThanManyChunksIsReadWholeFromAFile) {
    TempWorkDir dir;
    std::string longText(40 * TextFileReader::kChunkSize + 7, 'x');
    longText[TextFileReader::kChunkSize - 1] = '\n';  // a lone LF ends a line, at a chunk's end
    WriteFileBytes("f.txt", longText + "\r\nlast");
    auto reader = TextFileReader::Open("f.txt");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->ReadLine(), longText.substr(0, TextFileReader::kChunkSize - 1));
    EXPECT_EQ(reader->ReadLine(), longText.substr(TextFileReader::kChunkSize));
    EXPECT_EQ(reader->ReadLine(), "last");
    EXPECT_EQ(reader->ReadLine(), "");
}

// The reader takes from the file only the chunks that hold the lines asked for:
// what lies behind them is never read, however large.
TEST(TextFileReader, ReadsOnlyAsFarAsItsLinesAreAskedFor) {
    TempWorkDir dir;
    WriteFileBytes("big.txt", "first\r\nsecond\r\n");
    std::filesystem::resize_file("big.txt", std::uintmax_t{2} << 30);  // sparse: no room taken
    const std::uint64_t before = test::BytesReadByProcess();
    {
        auto reader = TextFileReader::Open("big.txt");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->ReadLine(), "first");
        EXPECT_EQ(reader->ReadLine(), "second");
    }
    EXPECT_LT(test::BytesReadByProcess() - before, 16u * 1024);
}

// A read error part-way ends the reading with the platform's I/O error; what was
// read before it has been handed out.
TEST(TextFileReader, ReadErrorPartWayComesAfterTheLinesBeforeIt) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "one\r\ntwo\r\nthree\r\n");
    test::InjectedFileCalls calls;
    calls.readErrorAfter = 7;  // the disk fails inside the second line
    auto reader = TextFileReader::Open("f.txt");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->ReadLine(), "one");
    try {
        reader->ReadLine();
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_STREQ(error.what(), "I/O error 5");
    }
}

// A file whose reads fail at once: /proc/self/mem is a plain file that opens,
// and reading it at address 0, which nothing maps, fails with EIO.
TEST(TextFileReader, RealReadErrorIsRaised) {
    auto reader = TextFileReader::Open("/proc/self/mem");
    ASSERT_TRUE(reader);
    EXPECT_THROW(reader->ReadLine(), EInOutError);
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
    for (const Case& c :
         {Case{"2", 2}, Case{"300", 300}, Case{"-1", -1}, Case{"+7", 7}, Case{"$A", 10},
          Case{"$ff", 255}, Case{"", 0}, Case{"2147483647", 2147483647},
          Case{"-2147483648", INT32_MIN}, Case{"$00000000A", 10}, Case{"$7FFFFFFF", INT32_MAX},
          Case{"$0000000000000000000000000000001", 1}, Case{"$0", 0}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFileInteger(c.text), c.value);
    }
    for (const char* invalid : {"5.0", "$", "-", "2147483648", "$G", "1e2", "0x1", "$80000000",
                                "$FFFFFFFF", "$100000000", "$-1", "$+1", "$1G"}) {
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

// A data file that is a link is followed only to a plain file inside its
// folder: saving replaces that file where it lies and keeps the link. Any other
// link counts as a file that cannot be opened or created, and nothing is
// written anywhere.
TEST(TextFiles, LinksAreFollowedOnlyToFilesInsideTheFolder) {
    const TempWorkDir outsideDir;
    const std::string outside = outsideDir.Path() + "/outside.txt";
    const std::string outsideFolder = std::filesystem::path(outsideDir.Path()).filename();
    struct Case {
        std::string link;    // where f.txt points
        std::string target;  // the file it leads to, if any
        bool followed;
    };
    const Case cases[] = {
        {"real.txt", "real.txt", true},
        {"sub/real.txt", "sub/real.txt", true},
        {"sub/../real.txt", "real.txt", true},
        {"chain.txt", "real.txt", true},           // a link to a link inside
        {"@/sub/real.txt", "sub/real.txt", true},  // an absolute path inside
        {outside, outside, false},
        {"../" + outsideFolder + "/outside.txt", outside, false},
        {"sub/escape.txt", outside, false},  // a link inside to a link out
        {"nowhere.txt", "", false},          // dangling, inside
        {"/nonexistent/f.txt", "", false},   // dangling, outside
        {"sub", "", false},                  // a folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        TempWorkDir dir;
        WriteFileBytes(outside, "old\r\n");
        std::filesystem::create_directory("sub");
        WriteFileBytes("real.txt", "old\r\n");
        WriteFileBytes("sub/real.txt", "old\r\n");
        std::filesystem::create_symlink("real.txt", "chain.txt");
        std::filesystem::create_symlink(outside, "sub/escape.txt");
        std::string link = c.link;
        if (link.starts_with('@'))
            link.replace(0, 1, dir.Path());
        std::filesystem::create_symlink(link, "f.txt");
        const std::set<std::string> before = Entries();

        auto reader = TextFileReader::Open("f.txt");
        EXPECT_EQ(bool(reader), c.followed);
        if (reader) {
            EXPECT_EQ(reader->ReadLine(), "old");
        }
        reader.reset();

        auto writer = TextFileWriter::Create("f.txt");
        EXPECT_EQ(bool(writer), c.followed);
        if (writer) {
            writer->WriteLine("new");
            writer->Commit();
        }
        if (!c.target.empty()) {
            EXPECT_EQ(ReadFileBytes(c.target), c.followed ? "new\r\n" : "old\r\n");
        }
        EXPECT_EQ(std::filesystem::read_symlink("f.txt"), link);
        EXPECT_EQ(Entries(), before);
    }
}

// A replaced file keeps its owner, when the process may give it away, and its
// permission bits, set-id bits included.
TEST(TextFileWriter, KeepsAForeignOwnerAndMode) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    struct Case {
        uid_t owner;
        gid_t group;
        mode_t mode;
    };
    for (const Case& c : {Case{65534, 65534, 0640}, Case{65534, 0, 0604}, Case{0, 65534, 02660}}) {
        SCOPED_TRACE(std::to_string(c.owner) + ":" + std::to_string(c.group) + " mode " +
                     std::to_string(c.mode));
        TempWorkDir dir;
        WriteFileBytes("f.txt", "old\r\n");
        ASSERT_EQ(chown("f.txt", c.owner, c.group), 0);
        ASSERT_EQ(chmod("f.txt", c.mode), 0);
        auto writer = TextFileWriter::Create("f.txt");
        ASSERT_TRUE(writer);
        writer->WriteLine("new");
        writer->Commit();
        struct stat st {};
        ASSERT_EQ(stat("f.txt", &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadFileBytes("f.txt"), "new\r\n");
    }
}

// A save killed at any moment, by another process's kill -9, leaves the file
// whole, old or new. It leaves no other file, but for the new content under
// "<name>.kovra-new" when it was killed between linking that in and renaming it
// over the file; the next save removes that.
TEST(TextFileWriter, SaveKilledAtAnyMomentLeavesTheFileWholeAndNoDebris) {
    TempWorkDir dir;
    const auto content = [](int round) {
        std::string bytes;
        for (std::size_t line = 0; line < kRatesLineCount; ++line)
            bytes += "r" + std::to_string(round) + "-" + std::to_string(line) + "\r\n";
        return bytes;
    };
    WriteFileBytes(kRatesFileName, content(0));
    const std::string leftover = std::string(kRatesFileName) + ".kovra-new";
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // A slowed save of the twelve lines takes about 100 ms.
    std::uniform_int_distribution<int> moment(0, 150);
    std::string before = content(0);
    for (int round = 1; round <= 20; ++round) {
        const int ms = moment(random);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", round " + std::to_string(round) +
                     ", killed after " + std::to_string(ms) + " ms");
        {
            test::DataFileProcess saver;
            ASSERT_EQ(saver.Ask("slow"), "ok");
            for (std::size_t line = 0; line < kRatesLineCount; ++line) {
                ASSERT_EQ(saver.Ask("set-rate " + std::to_string(line) + " r" +
                                    std::to_string(round) + "-" + std::to_string(line)),
                          "ok");
            }
            saver.Send("save-rates");
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            saver.Kill();
        }
        const std::string now = ReadFileBytes(kRatesFileName);
        EXPECT_TRUE(now == before || now == content(round)) << now;
        before = now;
        std::set<std::string> entries = Entries();
        if (entries.erase(leftover) == 1) {
            EXPECT_EQ(ReadFileBytes(leftover), content(round));
        }
        EXPECT_EQ(entries, std::set<std::string>{kRatesFileName});
    }

    WriteFileBytes(leftover, "r1-0\r\n");  // as a save killed at that moment leaves it
    test::DataFileProcess saver;
    ASSERT_EQ(saver.Ask("load-rates"), "loaded");
    ASSERT_EQ(saver.Ask("save-rates"), "saved");
    EXPECT_EQ(Entries(), std::set<std::string>{kRatesFileName});
    EXPECT_EQ(ReadFileBytes(kRatesFileName), before);
}

// While another program's save flushes its new file to a slow disk, a reader
// reads the old file, whole and at once, and a save waits for the other one's
// and then works on the file that one made.
TEST(TextFiles, DuringAnotherProgramsSlowSaveReadingGoesOnAndASaveWaits) {
    TempWorkDir dir;
    std::string old;
    for (std::size_t line = 0; line < kRatesLineCount; ++line)
        old += "old" + std::to_string(line) + "\r\n";
    WriteFileBytes(kRatesFileName, old);
    test::DataFileProcess other;
    ASSERT_EQ(other.Ask("slow-sync 1000"), "ok");
    ASSERT_EQ(other.Ask("load-rates"), "loaded");
    ASSERT_EQ(other.Ask("set-rate 0 theirs"), "ok");
    other.Send("save-rates");
    ASSERT_TRUE(test::WaitUntilSaving(kRatesFileName));

    auto reader = TextFileReader::Open(kRatesFileName);
    ASSERT_TRUE(reader);
    RateTexts read;
    ReadRates(*reader, read);
    EXPECT_EQ(read[0], "old0");
    EXPECT_EQ(read[11], "old11");

    test::ShortLockWait wait(LockWait::kLimit);
    auto writer = TextFileWriter::Create(kRatesFileName);
    ASSERT_TRUE(writer);
    EXPECT_EQ(wait.started, 1);
    EXPECT_EQ(wait.finished, 1);
    EXPECT_EQ(other.Answer(), "saved");
    auto theirs = writer->ReadFound();
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->ReadLine(), "theirs");
    EXPECT_EQ(reader->ReadLine(), "");  // the old file, read to its end, is still the old one
}

// Where the file system has no unnamed files, the new content is written under
// "<name>.kovra-new" throughout: committed, that takes the file's place; given
// up, it goes. Either way the folder holds the file alone.
TEST(TextFileWriter, WithoutUnnamedFilesNoDebrisEither) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "given up");
        TempWorkDir dir;
        WriteFileBytes("f.txt", "old\r\n");
        ASSERT_EQ(chmod("f.txt", 0640), 0);
        test::InjectedFileCalls calls;
        calls.unnamedError = EOPNOTSUPP;
        {
            auto writer = TextFileWriter::Create("f.txt");
            ASSERT_TRUE(writer);
            writer->WriteLine("new");
            EXPECT_EQ(Entries(), (std::set<std::string>{"f.txt", "f.txt.kovra-new"}));
            if (commit)
                writer->Commit();
        }
        EXPECT_EQ(ReadFileBytes("f.txt"), commit ? "new\r\n" : "old\r\n");
        EXPECT_EQ(Entries(), std::set<std::string>{"f.txt"});
        struct stat st {};
        ASSERT_EQ(stat("f.txt", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// A file that is not there is told apart from one that exists but cannot be
// read. A file that another writer holds is read all the same.
TEST(TextFileReader, OpenTellsAMissingFileFromOneThatCannotBeRead) {
    TempWorkDir dir;
    std::filesystem::create_directory("folder.txt");
    ASSERT_EQ(mkfifo("fifo.txt", 0644), 0);
    std::filesystem::create_symlink("loop.txt", "loop.txt");
    std::filesystem::create_symlink("nowhere.txt", "dangling.txt");
    std::filesystem::create_symlink("/dev/zero", "zero.txt");
    WriteFileBytes("locked.txt", "text\r\n");
    const int lockFd = open("locked.txt", O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(lockFd, LOCK_EX), 0);  // as another writer holds it

    struct Case {
        const char* path;
        OpenFailure failure;
    };
    const Case cases[] = {
        {"missing.txt", OpenFailure::Missing},    {"dangling.txt", OpenFailure::Missing},
        {"folder.txt", OpenFailure::Unavailable}, {"fifo.txt", OpenFailure::Unavailable},
        {"loop.txt", OpenFailure::Unavailable},   {"zero.txt", OpenFailure::Unavailable},
        {"/dev/null", OpenFailure::Unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OpenFailure failure =
            c.failure == OpenFailure::Missing ? OpenFailure::Unavailable : OpenFailure::Missing;
        EXPECT_FALSE(TextFileReader::Open(c.path, &failure));
        EXPECT_EQ(failure, c.failure);
    }
    auto locked = TextFileReader::Open("locked.txt");
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->ReadLine(), "text");
    close(lockFd);
}

// Only a lock that another process holds stops a save, once it has waited
// for it; reading never looks at locks. Where the file system cannot lock,
// files are replaced without the lock.
TEST(TextFiles, OnlyALockHeldByAnotherStopsASave) {
    struct Case {
        const char* name;
        int error;
        bool usable;
    };
    const Case cases[] = {
        {"ENOLCK", ENOLCK, true},
        {"EBADF", EBADF, true},
        {"EOPNOTSUPP", EOPNOTSUPP, true},
        {"EINVAL", EINVAL, true},
        {"EWOULDBLOCK", EWOULDBLOCK, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempWorkDir dir;
        WriteFileBytes("f.txt", "old\r\n");
        test::InjectedFileCalls calls;
        calls.lockError = c.error;
        test::ShortLockWait wait;

        auto reader = TextFileReader::Open("f.txt");
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->ReadLine(), "old");
        reader.reset();

        auto writer = TextFileWriter::Create("f.txt");
        EXPECT_EQ(bool(writer), c.usable);
        EXPECT_EQ(wait.started, c.usable ? 0 : 1);
        EXPECT_EQ(wait.finished, wait.started);
        if (writer) {
            writer->WriteLine("new");
            writer->Commit();
        }
        EXPECT_EQ(ReadFileBytes("f.txt"), c.usable ? "new\r\n" : "old\r\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

// A lock call interrupted by a signal is made again.
TEST(TextFiles, InterruptedLockIsTakenAgain) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "old\r\n");
    test::InjectedFileCalls calls;
    calls.lockInterruptions = 1;
    auto writer = TextFileWriter::Create("f.txt");
    ASSERT_TRUE(writer);
    const std::vector<test::InjectedFileCalls::LockCall> expected = {{LOCK_EX, O_WRONLY},
                                                                     {LOCK_EX, O_WRONLY}};
    EXPECT_EQ(calls.locks, expected);
}

// A reader takes no lock; the writer's exclusive lock goes on a descriptor open
// for writing, which NFS needs.
TEST(TextFiles, OnlyTheWriterLocksOnADescriptorForWriting) {
    TempWorkDir dir;
    WriteFileBytes("f.txt", "old\r\n");
    test::InjectedFileCalls calls;
    EXPECT_TRUE(TextFileReader::Open("f.txt"));
    auto writer = TextFileWriter::Create("f.txt");
    ASSERT_TRUE(writer);
    const std::vector<test::InjectedFileCalls::LockCall> expected = {{LOCK_EX, O_WRONLY}};
    EXPECT_EQ(calls.locks, expected);
}

// The last guard of the file format: a text with a line break or a Ctrl-Z would
// not read back as the one line it was written as.
TEST(TextFileWriter, RefusesLineBreaksAndCtrlZAndLeavesTheFileAsItWas) {
    struct Case {
        std::string text;
        const char* message;
    };
    const char* const lineBreak = "The text holds a line break and cannot be saved as one line";
    const Case cases[] = {
        {"1936,27\r\n", lineBreak},
        {"a\rb", lineBreak},
        {"\n", lineBreak},
        {"Lira\x1a", "The text holds an end-of-file character (Ctrl-Z) and cannot be saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        TempWorkDir dir;
        WriteFileBytes("f.txt", "old\r\n");
        auto writer = TextFileWriter::Create("f.txt");
        ASSERT_TRUE(writer);
        writer->WriteLine("first");
        try {
            writer->WriteLine(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EInOutError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        writer.reset();
        EXPECT_EQ(ReadFileBytes("f.txt"), "old\r\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

}  // namespace
}  // namespace kovra
