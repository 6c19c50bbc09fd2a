// MD5 of a 64 MB buffer, side by side with the system's md5sum on a file of
// the same bytes; the ratio counter is our throughput over md5sum's, which
// must stay at 0.8 or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Md5.h"

extern char** environ;

namespace {

// 64 * 1048576 = 67108864 bytes.
const std::size_t kBufferSize = 64u << 20;
const char* const kMd5sum = "/usr/bin/md5sum";

// Filled once, on first use, by a xorshift generator with a fixed seed, so each run hashes the
// same bytes. The seed must not be zero: shifts and xors of zero give zero, and the buffer would
// hold nothing else.
const SYS::ByteBuffer& Buffer()
{
    static const SYS::ByteBuffer buffer = [] {
        SYS::ByteBuffer bytes(kBufferSize);
        uint32_t x = 2463534242u;
        for (uint8_t& byte : bytes) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            byte = uint8_t(x);
        }
        return bytes;
    }();
    return buffer;
}

// Two lowercase digits a byte, with a leading zero (10 becomes "0a"), make 32 characters in the
// form md5sum prints, so the two digests can be compared as strings.
std::string Hex(const uint8_t digest[16])
{
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

std::string OurDigest()
{
    // Init, one Update over the whole buffer, then Final; the context is local, so each call
    // starts afresh.
    SYS::Md5Context context;
    SYS::Md5Init(context);
    SYS::Md5Update(context, Buffer().data(), Buffer().size());
    uint8_t digest[16];
    SYS::Md5Final(context, digest);
    return Hex(digest);
}

// The same bytes in a temporary file, written once; md5sum reads it from the
// page cache like any warm file.
class SameBytesOnDisk
{
public:
    SameBytesOnDisk()
    {
        // mkstemp replaces the X characters in this array with the name it chose, so the array
        // must be writable and is copied to path only afterwards.
        char pattern[] = "/tmp/md5bench-XXXXXX";
        const int descriptor = ::mkstemp(pattern);
        if (descriptor < 0)
            throw std::runtime_error("cannot create a temporary file");
        path = pattern;
        const uint8_t* data = Buffer().data();
        std::size_t left = Buffer().size();
        // write may take fewer bytes than it was given, so the loop moves on by the count it
        // returned until nothing is left.
        while (left > 0) {
            const ssize_t n = ::write(descriptor, data, left);
            if (n <= 0)
                throw std::runtime_error("cannot write " + path);
            data += n;
            left -= std::size_t(n);
        }
        ::close(descriptor);
    }
    ~SameBytesOnDisk() { ::unlink(path.c_str()); }

    std::string path;
};

const SameBytesOnDisk& File()
{
    // The constructor calls Buffer(), so the buffer is complete before the file is and, as statics
    // go in reverse order, outlives it. The file is removed at normal program exit.
    static const SameBytesOnDisk file;
    return file;
}

// Runs md5sum on the file and returns the digest it printed.
std::string RunMd5sum()
{
    int output[2];
    if (::pipe(output) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order added: the pipe's write end becomes its standard
    // output first, then both original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    // argv takes pointers to non-const characters, hence a local copy of the path.
    std::string path = File().path;
    char* const argv[] = {const_cast<char*>(kMd5sum), &path[0], nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, kMd5sum, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    // posix_spawn returns the error number itself, with zero for success.
    if (spawned != 0) {
        ::close(output[0]);
        throw std::runtime_error("cannot run md5sum");
    }
    std::string text;
    char chunk[256];
    ssize_t n;
    // read reports the end of the output only once no write end is open, so the parent had to
    // close its own copy above or this loop would never finish. The pipe is drained before
    // waitpid, so the child cannot block on a full pipe while it is being waited for.
    while ((n = ::read(output[0], chunk, sizeof chunk)) > 0)
        text.append(chunk, std::size_t(n));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("md5sum failed");
    // md5sum prints the digest, then blanks and the file name; the first 32 characters are the
    // digest.
    return text.substr(0, 32);
}

void Md5Of64MegaBytes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(OurDigest());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferSize));
}
BENCHMARK(Md5Of64MegaBytes)->Unit(benchmark::kMillisecond);

void Md5sumOf64MegaBytes(benchmark::State& state)
{
    RunMd5sum(); // brings the file into the page cache
    for (auto _ : state)
        benchmark::DoNotOptimize(RunMd5sum());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBufferSize));
}
// The hashing happens in a child process, which this process's CPU time does not include, so
// wall-clock time is used. It covers starting md5sum as well as reading its output.
BENCHMARK(Md5sumOf64MegaBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// Both in turn in every round, best round of each: a ratio that does not
// depend on which of the two ran while the machine was busier.
void Md5VersusMd5sum(benchmark::State& state)
{
    // Besides checking that both sides hash the same bytes to the same digest, this builds the
    // buffer and the file before the timed rounds begin.
    if (OurDigest() != RunMd5sum()) {
        state.SkipWithError("digests differ");
        return;
    }
    using Clock = std::chrono::steady_clock;
    // Larger than a real round could take, so the first round replaces both.
    double bestOurs = 1e30, bestTheirs = 1e30;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(OurDigest());
        const Clock::time_point t1 = Clock::now();
        benchmark::DoNotOptimize(RunMd5sum());
        const Clock::time_point t2 = Clock::now();
        bestOurs = std::min(bestOurs, std::chrono::duration<double>(t1 - t0).count());
        bestTheirs = std::min(bestTheirs, std::chrono::duration<double>(t2 - t1).count());
    }
    const double megaBytes = double(kBufferSize) / (1 << 20);
    state.counters["ours_MBps"] = megaBytes / bestOurs;
    state.counters["md5sum_MBps"] = megaBytes / bestTheirs;
    // Throughput is size over time, so the size cancels out and the times swap places: 0.10 s for
    // ours and 0.09 s for md5sum give 0.9.
    state.counters["ratio"] = bestTheirs / bestOurs;
    state.counters["min_ratio"] = 0.8;
    state.SetLabel("md5sum");
    std::printf("MD5 of 64 MB: ours %.0f MB/s, md5sum %.0f MB/s, ratio %.2f (needs 0.80)\n", megaBytes / bestOurs,
                megaBytes / bestTheirs, bestTheirs / bestOurs);
}
BENCHMARK(Md5VersusMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

} // namespace

BENCHMARK_MAIN();
