// A ghost of 20000 messages with 64-byte bodies written and read through the
// ghost file form, side by side with a binary archive of a plain vector of
// the same (time, (code, body)) triples on the same streams. The ratios are
// plain time over ours: each must stay at 0.9 or more. Also reported: the
// replay selection of one 16 ms frame over that ghost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/stream.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <log4cxx/logger.h>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using GhostAndReplay::Ghost;
using PlainMessages = std::vector<std::pair<std::uint64_t, std::pair<char, std::string>>>;

// Shared by both sides of each comparison, so a change here keeps the workloads equal; the printed
// titles spell out 20000 and would have to follow by hand.
const int kMessages = 20000;
const int kBodySize = 64;
const int kRoundsPerSample = 5;
// One message every 4 ms of match time.
const std::uint64_t kSpacingMs = 4;

// The bytes depend on i and b only, so the ghost and the plain vector get identical bodies. The
// cast keeps the low eight bits: body 1 starts at 31, body 9 at 279 - 256 = 23, and the pattern
// repeats after 256 messages.
std::string Body(int i)
{
    std::string body(kBodySize, '\0');
    for (int b = 0; b < kBodySize; ++b)
        body[b] = static_cast<char>(i * 31 + b);
    return body;
}

Ghost MakeGhost()
{
    Ghost ghost;
    ghost.header.sport = "Sledra";
    ghost.header.gameMap = "Track01";
    ghost.startDate = 1000;
    // Index -1 gives a body that differs from that of message 0; the plain archive has no
    // counterpart for it.
    ghost.startLoadMessage = NET::Data(kBodySize, Body(-1).data());
    for (int i = 0; i < kMessages; ++i) {
        const std::string body = Body(i);
        // Times start at startDate and rise by 4: message 0 is at 1000, message 19999 at 80996.
        // MakePlain must use the same times and code.
        ghost.AddMessage(1000 + kSpacingMs * i, 65, NET::Data(kBodySize, body.data()));
    }
    return ghost;
}

PlainMessages MakePlain()
{
    PlainMessages plain;
    plain.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i)
        plain.emplace_back(1000 + kSpacingMs * i, std::make_pair(char(65), Body(i)));
    return plain;
}

std::string WritePlain(const PlainMessages& plain)
{
    std::ostringstream out;
    {
        // The inner scope destroys the archive before the string is taken, so whatever it does on
        // closing is included. Flags 0 keep the archive's own header, which ReadPlain expects
        // because it passes the same flags.
        boost::archive::binary_oarchive archive(out, 0);
        archive << plain;
    }
    return out.str();
}

std::string WriteOurs(const Ghost& ghost)
{
    std::ostringstream out;
    GhostAndReplay::WriteGhost(out, ghost);
    return out.str();
}

void ReadPlain(const std::string& bytes, PlainMessages& plain)
{
    // The stream reads the caller's bytes in place, so they must outlive it. The archive is
    // declared after the stream and is therefore destroyed first.
    boost::iostreams::stream<boost::iostreams::array_source> in(bytes.data(), bytes.size());
    boost::archive::binary_iarchive archive(in, 0);
    archive >> plain;
}

// Takes times in seconds. Both rates divide the same byte count, the size of our form, so their
// quotient equals the ratio. For example, 10 ms for ours against 9 ms for plain gives 0.90,
// exactly the limit.
void Report(benchmark::State& state, const TST::Comparison& c, double bytes, const char* what)
{
    state.SetLabel("plain vector archive");
    state.counters["min_ratio"] = 0.9;
    state.counters["ours_MBps"] = bytes / c.ours / 1e6;
    state.counters["raw_MBps"] = bytes / c.raw / 1e6;
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("%s: ours %.2f ms, plain %.2f ms, ratio %.2f (needs 0.90)\n", what, c.ours * 1e3, c.raw * 1e3,
                c.raw / c.ours);
}

void WriteVersusPlainArchive(benchmark::State& state)
{
    const Ghost ghost = MakeGhost();
    const PlainMessages plain = MakePlain();
    std::string ours, raw;
    TST::Comparison c;
    for (auto _ : state) {
        // Keeping the minimum over the iterations drops samples slowed by other activity on the
        // machine. Both sides are sampled in every iteration, so a slow phase tends to hit them
        // alike.
        c.ours = std::min(c.ours, TST::TimePerCall([&] { ours = WriteOurs(ghost); }, kRoundsPerSample));
        c.raw = std::min(c.raw, TST::TimePerCall([&] { raw = WritePlain(plain); }, kRoundsPerSample));
    }
    Report(state, c, static_cast<double>(ours.size()), "Writing a ghost of 20000 messages");
}
BENCHMARK(WriteVersusPlainArchive)->Unit(benchmark::kMillisecond)->Iterations(20);

void ReadVersusPlainArchive(benchmark::State& state)
{
    const std::string oursBytes = WriteOurs(MakeGhost());
    const std::string rawBytes = WritePlain(MakePlain());
    TST::Comparison c;
    std::size_t read = 0;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TST::TimePerCall(
                                      [&] {
                                          // A new ghost for each call makes every read allocate
                                          // its messages again; its destruction is timed too, as
                                          // is that of the plain vector below.
                                          Ghost ghost;
                                          GhostAndReplay::ReadGhost(oursBytes.data(), oursBytes.size(), ghost);
                                          read = ghost.messages.size();
                                      },
                                      kRoundsPerSample));
        c.raw = std::min(c.raw, TST::TimePerCall(
                                    [&] {
                                        PlainMessages plain;
                                        ReadPlain(rawBytes, plain);
                                        benchmark::DoNotOptimize(plain.size());
                                    },
                                    kRoundsPerSample));
    }
    // Checks the count from the last timed read, so that a read that dropped messages is not
    // reported as a fast one.
    if (read != static_cast<std::size_t>(kMessages))
        state.SkipWithError("the ghost lost messages");
    Report(state, c, static_cast<double>(oursBytes.size()), "Reading a ghost of 20000 messages");
}
BENCHMARK(ReadVersusPlainArchive)->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame's selection while the whole ghost replays at 60 frames a second.
void MessagesToReplayPerFrame(benchmark::State& state)
{
    GhostAndReplay::GhostAndReplayManager* const manager = GhostAndReplay::GhostAndReplayManager::GetInstance();
    const Ghost ghost = MakeGhost();
    std::size_t released = 0;
    std::size_t frames = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration rebuilds the replay from nothing, through the recording calls instead of
        // a file, outside the benchmark's timing. The order matters: record, switch to replay,
        // then set the start date that synchronizes it.
        manager->Clear(false);
        manager->RecordNewGhost();
        manager->SetStartInfos(0, ghost.startDate);
        for (const GhostAndReplay::GhostMessage& message : ghost.messages)
            manager->RecordCommand(message.first, static_cast<std::uint8_t>(message.second.first),
                                   message.second.second);
        manager->SwitchFromRecordToReplay();
        // Restarting at the ghost's own start date lets the frame loop below run directly over the
        // recorded times.
        manager->SetNewStartDate(ghost.startDate);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::uint64_t end = ghost.startDate + kSpacingMs * kMessages;
        // Runs from 1000 to 81000 inclusive in steps of 16, which is 5001 frames. The end lies 4
        // ms past the last message, so its time is reached. With every message released once, the
        // average is 20000 / 5001, just under 4 per frame.
        for (std::uint64_t now = ghost.startDate; now <= end; now += 16) {
            released += manager->GetMessagesToReplay(now).size();
            ++frames;
        }
        // Measured by hand around the frame loop alone, because us_per_frame needs a total to
        // divide by the frames of all iterations.
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_frame"] = seconds * 1e6 / static_cast<double>(frames);
    state.counters["messages_per_frame"] = static_cast<double>(released) / static_cast<double>(frames);
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
}
BENCHMARK(MessagesToReplayPerFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv)
{
    // The library's INFO lines would interleave with the report.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    // Must come before the run: it takes the benchmark library's own options out of the command
    // line and applies them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
