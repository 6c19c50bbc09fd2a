// GetColorByString on the hexadecimal notation must stay under 200 ns; the
// other notations are measured beside it.
#include <string>

#include <benchmark/benchmark.h>

#include "library/dev/src/sys/Color.h"

namespace {

void ParseColour(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetColorByString(text));
}

BENCHMARK_CAPTURE(ParseColour, SixHexDigits, std::string("ff8800"));
BENCHMARK_CAPTURE(ParseColour, EightHexDigits, std::string("80ff8800"));
BENCHMARK_CAPTURE(ParseColour, HexWithBlanks, std::string("  ff8800 "));
BENCHMARK_CAPTURE(ParseColour, ThreeDecimals, std::string("255 128 0"));
BENCHMARK_CAPTURE(ParseColour, Name, std::string("orange"));
BENCHMARK_CAPTURE(ParseColour, Fractions, std::string("1.0 0.5 0 1"));
BENCHMARK_CAPTURE(ParseColour, SeededRandom, std::string("random42"));

} // namespace

BENCHMARK_MAIN();
