// SPDX-License-Identifier: GPL-3.0-or-later
// A process of its own that reads and saves the data files of its working
// directory as the program does, for tests in which several programs use them.
// One command a line on standard input, one answer a line on standard output:
//
//   slow                  later writes of the data files go one byte at a time, 1 ms apart
//   slow-sync MS          later flushes of the data files to disk take MS ms more, as
//                         on a network home or a busy USB disk
//   load-rates            reads nazioni.vlt: "loaded", or "not found"
//   set-rate LINE TEXT    changes a line (from 0) of the table as typed: "ok"
//   show-rates            the table's twelve texts, each followed by "|"
//   save-rates            saves nazioni.vlt: "saved", or "not found"
//   load-settings         reads money.vlt: "loaded", or "not found"
//   choose NAME           chooses the currency NAME (rate 2, flag NAME.ico): "ok"
//   save-choice           saves money.vlt as a choice does: "saved", or "not found"
//   decimals N            sets the decimals: "ok"
//   save-settings         saves money.vlt as "&Exit" does: "saved", or "not found"

#include <time.h>

#include <iostream>
#include <string>

#include "app/settings.h"
#include "nazioni/rates_file.h"
#include "platform/textfile.h"

namespace {

using namespace kovra;

class SlowCalls : public FileCalls {
public:
    ssize_t Write(int fd, const void* buffer, std::size_t size) override {
        if (!slowWrites)
            return FileCalls::Write(fd, buffer, size);
        Pause(1);
        return FileCalls::Write(fd, buffer, size > 0 ? 1 : 0);
    }
    int Sync(int fd) override {
        Pause(syncDelayMs);
        return FileCalls::Sync(fd);
    }

    bool slowWrites = false;
    long syncDelayMs = 0;

private:
    static void Pause(long ms) {
        const timespec pause{ms / 1000, ms % 1000 * 1'000'000};
        nanosleep(&pause, nullptr);
    }
};

}  // namespace

int main() {
    SlowCalls slow;
    SetFileCalls(&slow);
    RateTexts rates{};
    ChangedLines changed{};
    FileStamp ratesSeen;
    Selection selection;
    SettingsSeen settingsSeen;

    std::string command;
    while (std::cin >> command) {
        std::string answer = "ok";
        if (command == "slow") {
            slow.slowWrites = true;
        } else if (command == "slow-sync") {
            std::cin >> slow.syncDelayMs;
        } else if (command == "load-rates") {
            answer = LoadRatesFile(kRatesFileName, rates, &ratesSeen) ? "not found" : "loaded";
            changed = {};
        } else if (command == "set-rate") {
            std::size_t line = 0;
            std::cin >> line >> rates.at(line);
            changed.at(line) = true;
        } else if (command == "show-rates") {
            answer.clear();
            for (const std::string& text : rates)
                answer += text + "|";
        } else if (command == "save-rates") {
            answer =
                SaveRatesFile(kRatesFileName, rates, changed, ratesSeen) ? "saved" : "not found";
        } else if (command == "load-settings") {
            answer = LoadSettingsFile(kSettingsFileName, selection, settingsSeen) ? "not found"
                                                                                  : "loaded";
        } else if (command == "choose") {
            std::cin >> selection.MoneyName;
            selection.Rate = ToReal48(2);
            selection.FlagFile = selection.MoneyName + ".ico";
        } else if (command == "decimals") {
            int decimals = 0;
            std::cin >> decimals;
            selection.Decimals = static_cast<std::uint8_t>(decimals);
        } else if (command == "save-choice" || command == "save-settings") {
            const SettingsSave why =
                command == "save-choice" ? SettingsSave::Choice : SettingsSave::Exit;
            answer = SaveSettingsFile(kSettingsFileName, selection, settingsSeen, why)
                         ? "saved"
                         : "not found";
        } else {
            answer = "unknown command " + command;
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
