// Elements read their attributes every frame, mostly through their
// definition's map: that read against a plain map lookup of the same keys.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/lsd/AttributeHolder.h"

namespace {

constexpr int kKeyCount = 64;

std::vector<SYS::Symbol> Keys()
{
    std::vector<SYS::Symbol> keys;
    for (int i = 0; i < kKeyCount; ++i)
        keys.push_back(SYS::Symbol::FromString("BenchAttribute" + std::to_string(i)));
    return keys;
}

// Every other key is absent, as most flags of most elements are.
void ElementReadingItsDefinition(benchmark::State& state)
{
    const std::vector<SYS::Symbol> keys = Keys();
    LSD::AttributeHolder definition;
    for (int i = 0; i < kKeyCount; i += 2)
        definition.SetAttribute(keys[i], i + 1);
    const LSD::AttributeHolder element(&definition);
    for (auto _ : state)
        for (const SYS::Symbol key : keys)
            benchmark::DoNotOptimize(element.GetAttribute(key));
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(ElementReadingItsDefinition);

void PlainMapLookup(benchmark::State& state)
{
    const std::vector<SYS::Symbol> keys = Keys();
    std::unordered_map<uint32_t, double> map;
    for (int i = 0; i < kKeyCount; i += 2)
        map[keys[i].GetIndex()] = i + 1;
    for (auto _ : state)
        for (const SYS::Symbol key : keys) {
            const auto found = map.find(key.GetIndex());
            benchmark::DoNotOptimize(found == map.end() ? 0.0 : found->second);
        }
    state.SetItemsProcessed(state.iterations() * kKeyCount);
}
BENCHMARK(PlainMapLookup);

} // namespace

BENCHMARK_MAIN();
