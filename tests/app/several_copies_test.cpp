// SPDX-License-Identifier: GPL-3.0-or-later
// Several copies of the program at once, each a process of its own that loads
// and saves the data files as the program does, in one folder on a slow disk
// (every flush takes 100 ms more). In rounds, each copy takes one random step:
// opens its table, types a rate into it, closes it (saving the rates), chooses
// a currency (saving the settings) or exits with nothing changed. The steps of
// a round go out together, so that saves meet other saves and tables open
// while another copy is saving. After each round the files must hold every
// change of the round, where another change of the same line in that round did
// not replace it, and everything else as before; a table opened meanwhile
// shows, line by line, the file before or after a save of the round.
//
// The order is random, from a seed that a failure reports; KOVRA_TEST_SEED
// repeats a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/settings.h"
#include "nazioni/rates_file.h"
#include "tests/support/data_file_process.h"
#include "tests/support/work_dir.h"
#include "tests/support/worked_example.h"

namespace kovra {
namespace {

using test::ReadFileBytes;
using test::TempWorkDir;
using test::WriteFileBytes;

constexpr int kCopies = 4;
constexpr int kRounds = 30;

enum class Step { OpenTable, TypeRate, CloseTable, Choose, Exit };

// One copy of the program and what its table holds that it has not saved.
struct Copy {
    test::DataFileProcess process;
    bool tableOpen = false;
    std::map<std::size_t, std::string> typed;  // line: text
};

// One copy's step in a round, with the commands that make it and the answers
// they must get.
struct Planned {
    int copy;
    Step step;
    std::vector<std::string> commands;
    std::vector<std::string> answers;
    std::size_t line = 0;  // TypeRate
    std::string text;      // TypeRate: the rate typed; Choose: the currency
};

std::string RatesBytes(const RateTexts& texts) {
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + "\r\n";
    return bytes;
}

// The rates file, which must be twelve lines, each ending in CR LF.
RateTexts RatesOnDisk() {
    RateTexts texts;
    EXPECT_EQ(LoadRatesFile(kRatesFileName, texts), std::nullopt);
    EXPECT_EQ(ReadFileBytes(kRatesFileName), RatesBytes(texts));
    return texts;
}

std::string ChosenOnDisk() {
    Selection selection;
    SettingsSeen seen;
    EXPECT_EQ(LoadSettingsFile(kSettingsFileName, selection, seen), std::nullopt);
    return selection.MoneyName;
}

unsigned Seed() {
    if (const char* given = std::getenv("KOVRA_TEST_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

Planned Plan(Copy& copy, int index, int round, std::mt19937& random) {
    const auto pick = [&random](std::initializer_list<Step> steps) {
        std::uniform_int_distribution<std::size_t> which(0, steps.size() - 1);
        return *(steps.begin() + which(random));
    };
    // An open table is mostly typed into and closed; a closed one mostly opened.
    const Step step = copy.tableOpen
                          ? pick({Step::TypeRate, Step::TypeRate, Step::TypeRate, Step::CloseTable,
                                  Step::CloseTable, Step::Choose})
                          : pick({Step::OpenTable, Step::OpenTable, Step::Choose, Step::Exit});
    const std::string mark = "c" + std::to_string(index) + "r" + std::to_string(round);
    Planned planned{index, step, {}, {}, 0, {}};
    switch (step) {
        case Step::OpenTable:
            planned.commands = {"load-rates", "show-rates"};
            planned.answers = {"loaded", ""};  // the texts are checked against the files
            break;
        case Step::TypeRate:
            planned.line =
                std::uniform_int_distribution<std::size_t>(0, kRatesLineCount - 1)(random);
            planned.text = mark;
            planned.commands = {"set-rate " + std::to_string(planned.line) + " " + mark};
            planned.answers = {"ok"};
            break;
        case Step::CloseTable:
            planned.commands = {"save-rates"};
            planned.answers = {"saved"};
            break;
        case Step::Choose:
            planned.text = "Valuta" + mark;
            planned.commands = {"choose " + planned.text, "save-choice"};
            planned.answers = {"ok", "saved"};
            break;
        case Step::Exit:
            planned.commands = {"save-settings"};
            planned.answers = {"saved"};
            break;
    }
    return planned;
}

TEST(SeveralCopies, OnASlowDiskEveryChangeThatNoLaterChangeReplacedIsKept) {
    TempWorkDir dir;
    const unsigned seed = Seed();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (KOVRA_TEST_SEED repeats it)");
    std::mt19937 random(seed);

    RateTexts rates = DefaultRateTexts(",");
    WriteFileBytes(kRatesFileName, RatesBytes(rates));
    WriteFileBytes(kSettingsFileName, test::kWorkedExample);
    std::string chosen = "Lira";

    std::vector<std::unique_ptr<Copy>> copies;
    for (int i = 0; i < kCopies; ++i) {
        copies.push_back(std::make_unique<Copy>());
        ASSERT_EQ(copies.back()->process.Ask("slow-sync 100"), "ok");
        ASSERT_EQ(copies.back()->process.Ask("load-settings"), "loaded");
    }

    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Planned> steps;
        for (int i = 0; i < kCopies; ++i)
            steps.push_back(Plan(*copies[i], i, round, random));
        std::shuffle(steps.begin(), steps.end(), random);
        for (const Planned& planned : steps) {
            for (const std::string& command : planned.commands)
                copies[planned.copy]->process.Send(command);
        }

        // What each line and the settings may hold after the round: a change
        // saved in it, or what they held before when none was.
        std::array<std::set<std::string>, kRatesLineCount> savedLines;
        std::set<std::string> choices;
        for (const Planned& planned : steps) {
            Copy& copy = *copies[planned.copy];
            if (planned.step == Step::CloseTable) {
                for (const auto& [line, text] : copy.typed)
                    savedLines[line].insert(text);
            } else if (planned.step == Step::Choose) {
                choices.insert(planned.text);
            }
        }

        std::vector<std::string> opened;  // what the tables opened in the round show
        for (const Planned& planned : steps) {
            SCOPED_TRACE("copy " + std::to_string(planned.copy) + ": " + planned.commands.front());
            Copy& copy = *copies[planned.copy];
            for (const std::string& expected : planned.answers) {
                const std::string answer = copy.process.Answer();
                if (expected.empty()) {
                    opened.push_back(answer);
                } else {
                    EXPECT_EQ(answer, expected);
                }
            }
            switch (planned.step) {
                case Step::OpenTable:
                    copy.tableOpen = true;
                    copy.typed.clear();
                    break;
                case Step::TypeRate:
                    copy.typed[planned.line] = planned.text;
                    break;
                case Step::CloseTable:
                    copy.tableOpen = false;
                    copy.typed.clear();
                    break;
                case Step::Choose:
                case Step::Exit:
                    break;
            }
        }

        for (const std::string& shown : opened) {
            SCOPED_TRACE("a table opened in the round shows " + shown);
            std::size_t start = 0;
            for (std::size_t line = 0; line < kRatesLineCount; ++line) {
                const std::size_t end = shown.find('|', start);
                ASSERT_NE(end, std::string::npos);
                const std::string text = shown.substr(start, end - start);
                EXPECT_TRUE(text == rates[line] || savedLines[line].contains(text)) << line;
                start = end + 1;
            }
        }

        const RateTexts now = RatesOnDisk();
        for (std::size_t line = 0; line < kRatesLineCount; ++line) {
            if (savedLines[line].empty()) {
                EXPECT_EQ(now[line], rates[line]) << "line " << line;
            } else {
                EXPECT_TRUE(savedLines[line].contains(now[line]))
                    << "line " << line << ": " << now[line];
            }
        }
        rates = now;
        const std::string name = ChosenOnDisk();
        if (choices.empty()) {
            EXPECT_EQ(name, chosen);
        } else {
            EXPECT_TRUE(choices.contains(name)) << name;
        }
        chosen = name;
        if (testing::Test::HasFailure())
            break;
    }

    std::set<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        entries.insert(entry.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{kRatesFileName, kSettingsFileName}));
}

}  // namespace
}  // namespace kovra
