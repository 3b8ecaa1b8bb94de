// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the two data files as the program does (the settings at start, the
// rates when the currency table opens): a file as the program writes it, and
// the same file padded to 2 GB behind its lines. Beside the time, bytes_read
// gives what the process read per load, as the kernel counts it.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "nazioni/rates_file.h"
#include "platform/textfile.h"
#include "tests/support/bytes_read.h"
#include "tests/support/worked_example.h"

namespace kovra {
namespace {

constexpr std::uintmax_t kPaddedSize = std::uintmax_t{2} << 30;

// The four files in a temporary folder, made once and removed at exit. The
// padding is a hole in a sparse file, so it takes no room on disk.
class DataFiles {
public:
    DataFiles() {
        char folder[] = "/tmp/kovra-bench-XXXXXX";
        folder_ = mkdtemp(folder);
        Write("money.vlt", test::kWorkedExample);
        Write("nazioni.vlt",
              "1936,27\r\n1,170\r\n6,559\r\n1,95583\r\n166,386\r\n2,203\r\n0,71\r\n130,960\r\n"
              "40,339\r\n1,61\r\n0\r\n\r\n");
        for (const char* name : {"money.vlt", "nazioni.vlt"}) {
            const std::string padded = Path(name) + ".padded";
            std::filesystem::copy_file(Path(name), padded);
            std::filesystem::resize_file(padded, kPaddedSize);
        }
    }
    ~DataFiles() { std::filesystem::remove_all(folder_); }
    DataFiles(const DataFiles&) = delete;
    DataFiles& operator=(const DataFiles&) = delete;

    std::string Path(const std::string& name, bool padded = false) const {
        return folder_ + "/" + name + (padded ? ".padded" : "");
    }

private:
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

    std::string folder_;
};

const DataFiles& Files() {
    static const DataFiles files;
    return files;
}

// Runs load once per iteration and reports the bytes read per load.
template <typename Load>
void MeasureLoads(benchmark::State& state, Load load) {
    const std::uint64_t before = test::BytesReadByProcess();
    for (auto _ : state)
        load();
    const std::uint64_t read = test::BytesReadByProcess() - before;
    state.counters["bytes_read"] =
        benchmark::Counter(static_cast<double>(read) / static_cast<double>(state.iterations()));
}

void BM_LoadSettings(benchmark::State& state) {
    const std::string path = Files().Path("money.vlt", state.range(0) != 0);
    MeasureLoads(state, [&] {
        Selection selection;
        auto reader = TextFileReader::Open(path);
        ReadSettings(*reader, selection);
        benchmark::DoNotOptimize(selection);
    });
}
BENCHMARK(BM_LoadSettings)->ArgName("padded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LoadRates(benchmark::State& state) {
    const std::string path = Files().Path("nazioni.vlt", state.range(0) != 0);
    MeasureLoads(state, [&] {
        RateTexts texts;
        auto reader = TextFileReader::Open(path);
        ReadRates(*reader, texts);
        benchmark::DoNotOptimize(texts);
    });
}
BENCHMARK(BM_LoadRates)->ArgName("padded")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kovra
