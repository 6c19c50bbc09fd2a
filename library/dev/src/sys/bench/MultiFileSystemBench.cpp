// FindFile over 8 search roots x 2 languages, the file being in the last
// place searched, against one stat of each of those 16 candidates.
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace {

const int kRoots = 8;

// A temporary tree root0 to root7, each with Textures/fr, and beside it the 16 relative paths a
// look-up is expected to try, in order. The constructor moves the whole process into the tree,
// because roots and candidates are relative names.
struct Fixture
{
    Fixture()
    {
        base = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("lumen-bench-%%%%-%%%%");
        for (int i = 0; i < kRoots; ++i) {
            const std::string root = "root" + std::to_string(i);
            boost::filesystem::create_directories(base / root / "Textures" / "fr");
            multi.AddSearchRoot(root);
            // The language folder comes before the plain one within each root. The benchmarks rely
            // on this order: they take candidates.back() as the expected result.
            for (const char* language : {"fr", ""})
                candidates.push_back(SYS::JoinPath(SYS::JoinPath(root + "/Textures", language), "wall.png"));
        }
        // Only in the last candidate: the last root, without language.
        const std::string found = (base / ("root" + std::to_string(kRoots - 1)) / "Textures" / "wall.png").string();
        ::close(::open(found.c_str(), O_CREAT | O_WRONLY, 0644));
        multi.AddLanguage("fr");
        multi.SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        boost::filesystem::current_path(base);
    }
    ~Fixture()
    {
        // The error_code overloads keep the destructor from throwing. The process leaves the tree
        // before it is deleted.
        boost::system::error_code ec;
        boost::filesystem::current_path("/", ec);
        boost::filesystem::remove_all(base, ec);
    }

    boost::filesystem::path base;
    SYS::MultiFileSystem multi;
    std::vector<std::string> candidates;
};

Fixture& Shared()
{
    // Built by the first benchmark that asks and shared by the rest, so listings loaded by one
    // benchmark may already be warm in the next.
    static Fixture fixture;
    return fixture;
}

void BM_StatEveryCandidate(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        for (const std::string& candidate : fixture.candidates) {
            struct stat info;
            // Fifteen of these calls fail and the last succeeds; the result is used only to keep
            // the call from being optimised away.
            benchmark::DoNotOptimize(::stat(candidate.c_str(), &info));
        }
    }
    state.counters["candidates"] = static_cast<double>(fixture.candidates.size());
}
BENCHMARK(BM_StatEveryCandidate);

void BM_FindFileWarmListings(benchmark::State& state)
{
    Fixture& fixture = Shared();
    const std::string expected = fixture.candidates.back();
    // Also serves as the warm-up, since this first look-up happens before timing. After
    // SkipWithError the loop below runs no iterations.
    if (fixture.multi.FindFile("Textures/wall.png") != expected)
        state.SkipWithError("FindFile found another file");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.multi.FindFile("Textures/wall.png"));
}
BENCHMARK(BM_FindFileWarmListings);

// Mixed case: every candidate but the last goes through the listings too.
void BM_FindFileMixedCaseWarmListings(benchmark::State& state)
{
    Fixture& fixture = Shared();
    // The expected path has the case of the names on disk, not that of the request.
    if (fixture.multi.FindFile("TEXTURES/Wall.PNG") != fixture.candidates.back())
        state.SkipWithError("FindFile found another file");
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.multi.FindFile("TEXTURES/Wall.PNG"));
}
BENCHMARK(BM_FindFileMixedCaseWarmListings);

// Both in turn, 100 look-ups at a time, best of the iterations of each: the
// ratio is FindFile's time over the stats', at most 1.
void FindFileVersusStats(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (fixture.multi.FindFile("Textures/wall.png") != fixture.candidates.back()) {
        state.SkipWithError("FindFile found another file");
        return;
    }
    // Returns the mean seconds of one call. Timing 100 calls together spreads the cost of the two
    // clock readings over them.
    const auto secondsOf = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100; ++i)
            work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 100;
    };
    // Starts above a real timing, so the first iteration sets both.
    double find = 1e30, stats = 1e30;
    for (auto _ : state) {
        find = std::min(find, secondsOf([&] { benchmark::DoNotOptimize(fixture.multi.FindFile("Textures/wall.png")); }));
        // One unit of work here is all 16 stats, to set against one FindFile.
        stats = std::min(stats, secondsOf([&] {
            for (const std::string& candidate : fixture.candidates) {
                struct stat info;
                benchmark::DoNotOptimize(::stat(candidate.c_str(), &info));
            }
        }));
    }
    state.SetLabel("stat of the 16 candidates");
    state.counters["find_us"] = find * 1e6;
    state.counters["stats_us"] = stats * 1e6;
    // Below 1 FindFile is the faster: 8 us against 16 us gives 0.5.
    state.counters["ratio"] = find / stats;
    state.counters["max_ratio"] = 1.0;
}
// 50 iterations of 100 calls make 5000 look-ups and 5000 passes over the candidates.
BENCHMARK(FindFileVersusStats)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
