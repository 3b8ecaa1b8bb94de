// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and showing amounts, each beside the C library conversion it has to keep
// up with: ParseAmount against strtold, FormatAmount against snprintf("%.17Le").

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/amount.h"
#include "app/settings.h"

namespace kovra {
namespace {

// Each timed loop handles one input per iteration and goes round the sixteen inputs in turn, so a
// reported time is an average over the mix and not the cost of one value. The inputs are built
// before the loop starts and stay out of the measurement. DoNotOptimize makes each result count as
// used, without which the compiler could drop the call being timed.
const Separators kComma{",", "."};

// Rates, typed amounts and conversion results as the program meets them.
const std::vector<std::string> kCommaTexts = {
    "1936,27", "1,17", "6,559",  "166,386", "0,71",    "100",     "1000000", "0,5",
    "12,5",    "1E3",  "516,46", "2,20371", "13,7603", "40,3399", "5,94573", "0,000015"};

// The first fifteen are the numbers of kCommaTexts in the same order. The last, 64542.333..., has
// no finite decimal or binary form.
const std::vector<Extended> kValues = {
    1936.27L, 1.17L, 6.559L,  166.386L, 0.71L,    100.0L,   1000000.0L, 0.5L,
    12.5L,    1e3L,  516.46L, 2.20371L, 13.7603L, 40.3399L, 5.94573L,   193627.0L / 3};

// In the C locale strtold stops at a comma and would read "1936,27" as 1936, doing less work than
// ParseAmount. With a point it reads the whole number; texts such as "1E3" pass unchanged.
std::vector<std::string> DotTexts() {
    std::vector<std::string> texts = kCommaTexts;
    for (std::string& text : texts) {
        for (char& c : text) {
            if (c == ',')
                c = '.';
        }
    }
    return texts;
}

// The values as the program holds them: rounded to Real48.
std::vector<Extended> HeldValues() {
    std::vector<Extended> values;
    // The round trip drops the precision that Real48 cannot hold.
    for (Extended x : kValues)
        values.push_back(FromReal48(ToReal48(x)));
    return values;
}

std::vector<Real48> HeldReal48s() {
    std::vector<Real48> values;
    for (Extended x : kValues)
        values.push_back(ToReal48(x));
    return values;
}

void BM_ParseAmount(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseAmount(kCommaTexts[i], kComma));
        // After index 15 comes 0 again. This step is timed too, but alike in every benchmark here,
        // so comparisons between them still hold.
        i = (i + 1) % kCommaTexts.size();
    }
}
BENCHMARK(BM_ParseAmount);

void BM_Strtold(benchmark::State& state) {
    const std::vector<std::string> texts = DotTexts();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::strtold(texts[i].c_str(), nullptr));
        i = (i + 1) % texts.size();
    }
}
BENCHMARK(BM_Strtold);

void BM_FormatAmountGeneral(benchmark::State& state) {
    const std::vector<Extended> values = HeldValues();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatAmount(values[i], AmountForm::General, 12, 0, kComma));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FormatAmountGeneral);

void BM_FormatAmountNumber(benchmark::State& state) {
    const std::vector<Extended> values = HeldValues();
    // Takes the values given to Arg at registration: 0, 2 and 5, each a separate run.
    const int digits = static_cast<int>(state.range(0));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatAmount(values[i], AmountForm::Number, 12, digits, kComma));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FormatAmountNumber)->Arg(0)->Arg(2)->Arg(5);

void BM_Snprintf17Le(benchmark::State& state) {
    const std::vector<Extended> values = HeldValues();
    std::size_t i = 0;
    // Ample room: 1936.27 takes 23 characters, as in d.ddddddddddddddddde+03, plus the terminating
    // null.
    char text[64];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.17Le", values[i]);
        benchmark::DoNotOptimize(text);
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_Snprintf17Le);

void BM_ToReal48(benchmark::State& state) {
    // Left unrounded, unlike HeldValues, so that a value such as 1936.27 still has to be rounded
    // inside the timed call.
    const std::vector<Extended> values(kValues);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToReal48(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_ToReal48);

void BM_FromReal48(benchmark::State& state) {
    const std::vector<Real48> values = HeldReal48s();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FromReal48(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_FromReal48);

void BM_RateLine(benchmark::State& state) {
    const std::vector<Real48> values = HeldReal48s();
    std::size_t i = 0;
    for (auto _ : state) {
        // The time includes creating and destroying the returned string.
        benchmark::DoNotOptimize(RateLine(values[i]));
        i = (i + 1) % values.size();
    }
}
BENCHMARK(BM_RateLine);

}  // namespace
}  // namespace kovra
