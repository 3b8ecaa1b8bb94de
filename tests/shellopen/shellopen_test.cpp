// SPDX-License-Identifier: GPL-3.0-or-later
#include "shellopen/shellopen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/shell_execute.h"
#include "platform/windows_types.h"
#include "tests/support/recording_shell_executor.h"
#include "tests/support/work_dir.h"

namespace kovra {
namespace {

using test::RecordingShellExecutor;

TEST(ShellOpenFileTest, HandsTheReadMeToTheDefaultActionWithEmptyStrings) {
    RecordingShellExecutor shell;
    ShellOpenFile("ReadMe.txt", "", "", SW_SHOW);

    // The ASSERT ends the test here if nothing was recorded, so that calls[0] below never indexes
    // an empty list.
    ASSERT_EQ(shell.calls.size(), 1u);
    const auto& call = shell.calls[0];
    EXPECT_EQ(call.owner, 0u);
    EXPECT_FALSE(call.operation.has_value()) << "the default action is a null operation";
    EXPECT_EQ(call.file, std::optional<std::string>("ReadMe.txt"));
    // Empty texts arrive as pointers to empty strings, never as null pointers.
    EXPECT_EQ(call.parameters, std::optional<std::string>(""));
    EXPECT_EQ(call.directory, std::optional<std::string>(""));
    // Compared with the bare number instead of SW_SHOW, so a change to the constant's value fails
    // here.
    EXPECT_EQ(call.showCommand, 5);
}

TEST(ShellOpenFileTest, GivesTheShellsResultBack) {
    // The braced list needs a single element type, hence the cast on 33. In the Windows convention
    // results above 32 mean success, so 33 is the lowest of those, and it must come back as
    // unchanged as the error codes.
    for (const std::intptr_t result : {SE_ERR_FNF, SE_ERR_NOASSOC, std::intptr_t{33}, SE_OK}) {
        SCOPED_TRACE(result);
        RecordingShellExecutor shell(result);
        EXPECT_EQ(ShellOpenFile("ReadMe.txt", "", "", SW_SHOW), result);
    }
}

// Three different texts and a show command other than SW_SHOW, so two swapped arguments or a fixed
// command would show.
TEST(ShellOpenFileTest, PassesEachTextInItsOwnPlace) {
    RecordingShellExecutor shell;
    ShellOpenFile("notes.txt", "-n", "docs", 1);
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].file, std::optional<std::string>("notes.txt"));
    EXPECT_EQ(shell.calls[0].parameters, std::optional<std::string>("-n"));
    EXPECT_EQ(shell.calls[0].directory, std::optional<std::string>("docs"));
    EXPECT_EQ(shell.calls[0].showCommand, 1);
}

// Each text goes through an 80-byte buffer: up to 79 characters arrive whole,
// longer ones are cut to their first 79, whichever argument they are.
TEST(ShellOpenFileTest, CutsTextsLongerThanTheirBuffer) {
    // The cases close in on the limit from both sides: 79 characters and the ending null fill the
    // 80 bytes exactly, so 79 arrives whole while 80 already loses its last character.
    const struct {
        std::size_t length;
        std::size_t arrives;
    } cases[] = {{0, 0}, {1, 1}, {78, 78}, {79, 79}, {80, 79}, {81, 79}, {200, 79}, {5000, 79}};
    for (const auto& c : cases) {
        // A pattern that changes at each place, so a cut at the wrong place shows.
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i)
            text += static_cast<char>('a' + i % 26);
        const std::string expected = text.substr(0, c.arrives);
        // Only one argument at a time carries the long text. The other two stay single letters and
        // must arrive untouched, which shows that a long text does not spill into its neighbours.
        for (int argument = 0; argument < 3; ++argument) {
            SCOPED_TRACE("length " + std::to_string(c.length) + ", argument " +
                         std::to_string(argument));
            RecordingShellExecutor shell;
            ShellOpenFile(argument == 0 ? text : "f", argument == 1 ? text : "p",
                          argument == 2 ? text : "d", SW_SHOW);
            ASSERT_EQ(shell.calls.size(), 1u);
            const auto& call = shell.calls[0];
            EXPECT_EQ(call.file, argument == 0 ? expected : "f");
            EXPECT_EQ(call.parameters, argument == 1 ? expected : "p");
            EXPECT_EQ(call.directory, argument == 2 ? expected : "d");
        }
    }
}

// Executors nest: the inner one takes the calls while it lives, and its end puts the outer one
// back. The outer list holding just "b" proves both, since "a" must not have reached it.
TEST(ShellOpenFileTest, RestoresThePreviousExecutor) {
    RecordingShellExecutor outer;
    {
        RecordingShellExecutor inner;
        ShellOpenFile("a", "", "", SW_SHOW);
        EXPECT_EQ(inner.calls.size(), 1u);
    }
    ShellOpenFile("b", "", "", SW_SHOW);
    ASSERT_EQ(outer.calls.size(), 1u);
    EXPECT_EQ(outer.calls[0].file, std::optional<std::string>("b"));
}

// The desktop's shell: only cases that must not reach the desktop are run here.
TEST(DesktopShellExecuteTest, RefusesWithoutOpeningAnything) {
    test::TempWorkDir dir;
    test::WriteFileBytes("present.txt", "x");
    // The folder stays empty, so "present.txt" looked up in "sub" must fail although the working
    // directory has a file of that name.
    ASSERT_TRUE(std::filesystem::create_directory("sub"));
    const struct {
        const char* name;
        const char* operation;
        const char* file;
        const char* directory;
        std::intptr_t result;
    } cases[] = {
        {"missing file in the working directory", nullptr, "ReadMe.txt", "", SE_ERR_FNF},
        {"missing file, null directory", nullptr, "ReadMe.txt", nullptr, SE_ERR_FNF},
        {"empty file name", nullptr, "", "", SE_ERR_FNF},
        {"null file name", nullptr, nullptr, "", SE_ERR_FNF},
        {"file present elsewhere, not in the directory", nullptr, "present.txt", "sub", SE_ERR_FNF},
        {"missing directory", nullptr, "present.txt", "nowhere", SE_ERR_FNF},
        {"unknown operation", "print", "present.txt", "", SE_ERR_NOASSOC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No recorder is alive here, so the desktop's own executor answers. ShellExecute is called
        // directly because the cases need null pointers for the file and directory. The "print"
        // case names a file that exists, so its result comes from the operation and not from a
        // failed lookup.
        EXPECT_EQ(ShellExecute(0, c.operation, c.file, "", c.directory, SW_SHOW), c.result);
    }
}

}  // namespace
}  // namespace kovra
