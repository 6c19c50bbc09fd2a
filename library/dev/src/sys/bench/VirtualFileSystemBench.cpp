// Reading a 10 MB file out of a volume against reading the same file from
// disk, both warm in the page cache and both through their file system's
// OpenReadOnlyMem and Read; the ratio counter (disk time over volume time)
// must stay at 0.8 or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

namespace {

// 10u << 20 is 10,485,760 bytes, small enough for the `unsigned` counts that Read takes and
// returns.
const std::size_t kFileSize = 10u << 20;
const char* const kInside = "Models/big.bin";

// Holds the same bytes three times: as a plain file, as a file inside a volume, and as `expected`
// in memory for comparison. The benchmarks share one instance, so they read identical content.
class Fixture
{
public:
    Fixture()
    {
        // mkdtemp overwrites the six X characters in place, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vfsbench-XXXXXX";
        if (!::mkdtemp(pattern))
            throw std::runtime_error("cannot create a temporary folder");
        dir = pattern;
        std::string content(kFileSize, '\0');
        // A xorshift generator with a fixed seed gives the same bytes on every run. The seed must
        // not be zero, because a zero state would stay zero for ever.
        uint32_t x = 88172645u;
        for (char& c : content) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        plainPath = dir + "/big.bin";
        volumePath = dir + "/data.vfs";
        std::FILE* out = std::fopen(plainPath.c_str(), "wb");
        if (!out || std::fwrite(content.data(), 1, content.size(), out) != content.size())
            throw std::runtime_error("cannot write " + plainPath);
        std::fclose(out);
        SYSTEST::VfsVolumeWriter writer;
        writer.AddFile("Levels/a.wld", "small");
        // The small file ahead of it pushes this content off alignment: a gap byte, the 5 bytes of
        // "small" and another gap byte put it at offset 7 of the volume.
        writer.AddFile(kInside, content);
        writer.WriteTo(volumePath);
        if (!vfs.Open(volumePath.c_str(), nullptr))
            throw std::runtime_error("cannot open " + volumePath);
        // Moved only after both files are written, because `content` is empty or unspecified from
        // here on.
        expected = std::move(content);
    }
    // rmdir removes only an empty folder, so both files go first. `vfs` is destroyed after this
    // body, and POSIX allows unlinking a file that is still open.
    ~Fixture()
    {
        ::unlink(plainPath.c_str());
        ::unlink(volumePath.c_str());
        ::rmdir(dir.c_str());
    }

    std::string dir, plainPath, volumePath, expected;
    SYS::VirtualFileSystem vfs;
    SYS_DiskFileSystem disk;
};

Fixture& TheFixture()
{
    // Built on the first call, which each benchmark makes before its loop, so writing the files is
    // not timed. It is destroyed at normal exit, which removes the folder.
    static Fixture fixture;
    return fixture;
}

// Opens, reads the whole file into `buffer`, closes; the bytes read.
unsigned ReadWhole(SYS_FileSystem& fs, const std::string& path, std::vector<char>& buffer)
{
    // The pointer owns the opened file and deletes it on return, so closing is part of what the
    // callers time. A file that cannot be opened counts as 0 bytes.
    const std::unique_ptr<SYS_MemFile> file(fs.OpenReadOnlyMem(path));
    if (!file)
        return 0;
    return file->Read(buffer.data(), unsigned(buffer.size()));
}

double SecondsToRead(SYS_FileSystem& fs, const std::string& path, std::vector<char>& buffer)
{
    const auto start = std::chrono::steady_clock::now();
    const unsigned read = ReadWhole(fs, path, buffer);
    const auto end = std::chrono::steady_clock::now();
    // Checked after the clock has stopped. A failed open arrives here as 0 and throws too, so a
    // fast failure cannot pass for a good time.
    if (read != kFileSize)
        throw std::runtime_error("short read of " + path);
    return std::chrono::duration<double>(end - start).count();
}

void ReadTenMegaBytesFromVolume(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    // Allocated and zero-filled before the loop, so the first touch of its pages is not charged to
    // the reads.
    std::vector<char> buffer(kFileSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWhole(fixture.vfs, kInside, buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
// Wall-clock time is used so that time spent waiting for the kernel counts as well as processor
// time.
BENCHMARK(ReadTenMegaBytesFromVolume)->Unit(benchmark::kMillisecond)->UseRealTime();

void ReadTenMegaBytesFromDisk(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    std::vector<char> buffer(kFileSize);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWhole(fixture.disk, fixture.plainPath, buffer));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(ReadTenMegaBytesFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

// Parsers work on GetData in place: the whole file read and descrambled into
// the file's own buffer (no disk counterpart: a disk mapping needs no work).
void DescrambleTenMegaBytesInPlace(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    for (auto _ : state) {
        // Each round opens a new file object, so no round can profit from a buffer filled by an
        // earlier one.
        const std::unique_ptr<SYS_MemFile> file(fixture.vfs.OpenReadOnlyMem(kInside));
        benchmark::DoNotOptimize(file->GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
BENCHMARK(DescrambleTenMegaBytesInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turn every round, best round of each.
void VolumeVersusDisk(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    std::vector<char> buffer(kFileSize);
    // This read is untimed and proves the volume's bytes before any speed is reported. The buffer
    // starts zeroed, so a file that fails to open is caught by the comparison as well.
    ReadWhole(fixture.vfs, kInside, buffer);
    if (std::string(buffer.data(), buffer.size()) != fixture.expected) {
        state.SkipWithError("the volume gave other bytes");
        return;
    }
    // Larger than any real timing, so the first round replaces both. Keeping the minimum drops
    // rounds slowed by other work on the machine.
    double bestVolume = 1e30, bestDisk = 1e30;
    for (auto _ : state) {
        bestVolume = std::min(bestVolume, SecondsToRead(fixture.vfs, kInside, buffer));
        bestDisk = std::min(bestDisk, SecondsToRead(fixture.disk, fixture.plainPath, buffer));
    }
    const double megaBytes = double(kFileSize) / (1 << 20);
    state.counters["volume_MBps"] = megaBytes / bestVolume;
    state.counters["disk_MBps"] = megaBytes / bestDisk;
    // Time over time, so higher favours the volume: 2.0 ms from disk against 2.5 ms from the
    // volume gives 0.80.
    state.counters["ratio"] = bestDisk / bestVolume;
    state.counters["min_ratio"] = 0.8;
    state.SetLabel("disk file, same read");
    std::printf("Read 10 MB: volume %.0f MB/s, disk %.0f MB/s, ratio %.2f (needs 0.80)\n", megaBytes / bestVolume,
                megaBytes / bestDisk, bestDisk / bestVolume);
}
// A fixed count replaces the library's own search for one, which calls the function several times
// with growing counts. Each best time is therefore taken over 50 rounds.
BENCHMARK(VolumeVersusDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

} // namespace

BENCHMARK_MAIN();
