// One full collection with 256 MB of file contents held, side by side: the
// files of a volume held open through the virtual file system, the same bytes
// copied into pointer-free buffers, the same bytes in scanned blocks (what a
// plain `new` gives), and the heap without any of them (what the rest of the
// heap costs). The pointer-free forms must stay under 2 ms a collection. The
// scanned form's cost falls with the number of marking threads (run with
// GC_MARKERS=1 to see it on one).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

extern char** environ;

namespace {

const unsigned kFileCount = 256;
const std::size_t kFileSize = 1u << 20;
const char* const kWriteVolume = "--write-volume";

std::string FileName(unsigned index)
{
    char name[32];
    std::snprintf(name, sizeof name, "Data/file%03u.bin", index);
    return name;
}

// Runs in a process of its own (see main): building 256 MB of volume leaves
// no freed blocks behind in the heap that is measured.
int WriteVolume(const char* path)
{
    SYSTEST::VfsVolumeWriter writer;
    uint32_t x = 2463534242u;
    std::string content(kFileSize, '\0');
    for (unsigned i = 0; i < kFileCount; ++i) {
        for (char& c : content) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        writer.AddFile(FileName(i), content);
    }
    writer.WriteTo(path);
    return 0;
}

class Volume
{
public:
    Volume()
    {
        char pattern[] = "/tmp/gcbench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot create a temporary folder");
        dir = pattern;
        path = dir + "/data.vfs";
        char* const argv[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(kWriteVolume),
                              const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("cannot write " + path);
        if (!vfs.Open(path.c_str(), nullptr))
            throw std::runtime_error("cannot open " + path);
    }
    ~Volume()
    {
        ::unlink(path.c_str());
        ::rmdir(dir.c_str());
    }

    // Every file opened and read in place, as parsers read them.
    std::vector<std::unique_ptr<SYS_MemFile>> OpenAll()
    {
        std::vector<std::unique_ptr<SYS_MemFile>> files;
        for (unsigned i = 0; i < kFileCount; ++i) {
            files.emplace_back(vfs.OpenReadOnlyMem(FileName(i)));
            if (!files.back() || files.back()->GetSize() != kFileSize || !files.back()->GetData())
                throw std::runtime_error("cannot read " + FileName(i));
        }
        return files;
    }

    std::string dir, path;
    SYS::VirtualFileSystem vfs;
};

Volume& TheVolume()
{
    static Volume volume;
    return volume;
}

// The pointer-free forms report their mean as "ratio" against the 2 ms bound.
void CollectEachIteration(benchmark::State& state, std::size_t heldBytes, bool bounded = false)
{
    // Blocks freed before timing (the files opened to fill the copies, the
    // previous case's held ones) go back to the system first: the collector
    // returns a free block to the system only after it stayed free for six
    // collections (GC_UNMAP_THRESHOLD), and that one return of 256 MB (about
    // 45 ms in madvise) is not the pause of the heap being measured.
    for (int settle = 0; settle < 8; ++settle)
        SYS::GarbageCollector::FullCollect();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        SYS::GarbageCollector::FullCollect();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (bounded && state.iterations() > 0) {
        state.counters["ratio"] = ms / double(state.iterations());
        state.counters["max_ratio"] = 2;
        state.SetLabel("ms a collection, bound in ms");
    }
    state.counters["heldMB"] = double(heldBytes) / (1 << 20);
    state.counters["heapMB"] = double(SYS::GarbageCollector::GetHeapSize()) / (1 << 20);
    // Marking threads, the initiating one included (GC_MARKERS sets it).
    state.counters["markers"] = GC_get_parallel() + 1;
}

void BM_FullCollection_RestOfHeap(benchmark::State& state)
{
    TheVolume();
    CollectEachIteration(state, 0);
}

void BM_FullCollection_VolumeFilesHeld(benchmark::State& state)
{
    const auto files = TheVolume().OpenAll();
    CollectEachIteration(state, kFileCount * kFileSize, true);
}

void BM_FullCollection_PointerFreeCopiesHeld(benchmark::State& state)
{
    std::vector<SYS::ByteBuffer> copies;
    for (const auto& file : TheVolume().OpenAll())
        copies.emplace_back(file->GetData(), file->GetDataEnd());
    CollectEachIteration(state, kFileCount * kFileSize, true);
}

void BM_FullCollection_ScannedCopiesHeld(benchmark::State& state)
{
    std::vector<std::unique_ptr<char[]>> copies;
    for (const auto& file : TheVolume().OpenAll()) {
        copies.emplace_back(new char[kFileSize]);
        std::memcpy(copies.back().get(), file->GetData(), kFileSize);
    }
    CollectEachIteration(state, kFileCount * kFileSize);
}

} // namespace

BENCHMARK(BM_FullCollection_RestOfHeap)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FullCollection_VolumeFilesHeld)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FullCollection_PointerFreeCopiesHeld)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FullCollection_ScannedCopiesHeld)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], kWriteVolume) == 0)
        return WriteVolume(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
