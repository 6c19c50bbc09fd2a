/*
 * Measures the configuration parser on generated text of about 1 MB, first straight from memory
 * and then through a file on disk. Both benchmarks build the same text before timing and report
 * bytes per second over its size, so the gap between them shows what loading through SYS_Option
 * adds to parsing.
 */
#include <memory_resource>
#include <string>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionParser.h"

namespace {

// About 1 MB in the shape of real configurations: headers, bare and quoted
// values, comments.
std::string MakeConfiguration()
{
    // Starts with a UTF-8 byte order mark, a comment and CRLF line ends, so the parser meets these
    // too.
    std::string text = "\xEF\xBB\xBF// generated\r\n";
    int section = 0;
    // The size is checked once a section, so the text ends with a whole section, slightly past 1
    // MB.
    while (text.size() < (1u << 20)) {
        text += "[Section" + std::to_string(section++) + "]\r\n";
        for (int key = 0; key < 40; ++key) {
            const std::string k = "Key" + std::to_string(key);
            // Four value shapes in rotation: key 4 gives "Key4 = 148", key 5 the float with a
            // trailing comment.
            switch (key % 4) {
            case 0: text += k + " = " + std::to_string(key * 37) + "\r\n"; break;
            case 1: text += k + " = 0.25f // a float\r\n"; break;
            case 2: text += k + " = \"C:/Program Files/Brisk/Data \\\"quoted\\\"\"\r\n"; break;
            default: text += k + " = two words here /* note */\r\n"; break;
            }
        }
    }
    return text;
}

void BM_ParseOptionText(benchmark::State& state)
{
    const std::string text = MakeConfiguration();
    for (auto _ : state) {
        // As a file handle parses: into its own arena.
        std::pmr::monotonic_buffer_resource arena;
        // Declared after the arena it allocates from, so it is destroyed first.
        SYS::OptionSections sections(&arena);
        const auto result = SYS::ParseOptionText(text.data(), text.data() + text.size(), sections);
        benchmark::DoNotOptimize(result.ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseOptionText)->Unit(benchmark::kMillisecond);

void BM_LoadOptionFile(benchmark::State& state)
{
    const std::string text = MakeConfiguration();
    const boost::filesystem::path path =
        boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("option-bench-%%%%.cfg");
    {
        // The inner scope closes the stream, and so flushes it, before the first Load. Binary mode
        // writes the bytes unchanged.
        boost::filesystem::ofstream out(path, std::ios::binary);
        out << text;
    }
    for (auto _ : state) {
        SYS_Option option;
        benchmark::DoNotOptimize(option.Load(path.string()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    boost::filesystem::remove(path);
}
BENCHMARK(BM_LoadOptionFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
