// Interning a known name should cost one hash lookup; comparing two symbols
// one integer compare.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/sys/Symbol.h"

namespace {

std::vector<std::string> Names(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back("Bench.Attribute" + std::to_string(i));
    return names;
}

void InternKnownName(benchmark::State& state)
{
    // The names are built and interned before timing, so the loop looks up known names only. The
    // two sizes, 100 and 100000, show how the cost changes with the number of names.
    const std::vector<std::string> names = Names(int(state.range(0)));
    for (const std::string& name : names)
        SYS::Symbol::FromString(name);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SYS::Symbol::FromCString(names[i].c_str()));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(InternKnownName)->Arg(100)->Arg(100000);

void InternNewName(benchmark::State& state)
{
    // A fresh indexer and a rising number make each name new to it; it keeps growing as the loop
    // runs. Building the string is left out of the timing.
    SYS::StringIndexer indexer;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string name = "Bench.New" + std::to_string(i++);
        state.ResumeTiming();
        benchmark::DoNotOptimize(indexer.GetIndex(name));
    }
}
BENCHMARK(InternNewName);

void CompareSymbols(benchmark::State& state)
{
    // Two different names, so this times the unequal case.
    const SYS::Symbol a = SYS::Symbol::FromCString("Bench.Left");
    const SYS::Symbol b = SYS::Symbol::FromCString("Bench.Right");
    for (auto _ : state)
        benchmark::DoNotOptimize(a == b);
}
BENCHMARK(CompareSymbols);

void SymbolToText(benchmark::State& state)
{
    const SYS::Symbol symbol = SYS::Symbol::FromCString("Bench.Text");
    // Taking the size uses the returned text without adding a copy of it.
    for (auto _ : state)
        benchmark::DoNotOptimize(symbol.ToString().size());
}
BENCHMARK(SymbolToText);

} // namespace

BENCHMARK_MAIN();
