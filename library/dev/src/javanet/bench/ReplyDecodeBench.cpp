// A reply of 1000 records (long, longlong, 16-byte string, boolean) through
// the reply-handler frame of the test service (settling, decoding, listener)
// beside raw ACE_InputCDR reads of the same fields into the same vector
// (ratio raw time over ours: must stay at 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/TestService.h"
#include "javanet/TournamentService.h"
#include "net/Message.h"
#include "net/Network.h"
#include "net/Serializer.h"

namespace {

using JavaNET::TestService::Entry;

const int kDecodesPerSample = 200;

double TimeDecodes(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kDecodesPerSample; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kDecodesPerSample;
}

class EntriesListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void Entries(unsigned int, const std::vector<Entry>& result) override
    {
        count = result.size();
        last = result.empty() ? 0 : result.back().amount;
    }
    std::size_t count = 0;
    std::int64_t last = 0;
    int errors = 0;
};

NET::Data MakeReply()
{
    std::vector<Entry> entries(1000);
    for (int i = 0; i < 1000; ++i) {
        entries[i].id = i;
        entries[i].amount = 1000000007LL * i;
        entries[i].name = "entry-name-" + std::to_string(10000 + i);
        entries[i].name.resize(16, '.');
        entries[i].flag = i % 3 == 0;
    }
    NET::Data body;
    NET::Serializer::ToData(entries, body);
    return body;
}

// The same fields by ACE's own readers: no version check, the string
// bounded as ours.
bool RawDecode(const NET::Data& body, std::vector<Entry>& out)
{
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    ACE_CDR::ULong version = 0;
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(version) || !in.read_ulong(count))
        return false;
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        Entry entry;
        ACE_CDR::Long id = 0;
        ACE_CDR::LongLong amount = 0;
        ACE_CDR::ULong length = 0;
        ACE_CDR::Boolean flag = false;
        if (!in.read_long(id) || !in.read_longlong(amount) || !in.read_ulong(length) || length > in.length())
            return false;
        entry.name.resize(length);
        if ((length && !in.read_char_array(&entry.name[0], length)) || !in.read_boolean(flag))
            return false;
        entry.id = id;
        entry.amount = amount;
        entry.flag = flag;
        out.push_back(std::move(entry));
    }
    return true;
}

void FrameDecodeVersusRawCdr(benchmark::State& state)
{
    NET::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    EntriesListener listener;
    JavaNET::TestService::TestService tst(listener);
    NET::MessageHandler* const handler = tst.GetNetworkInterface().GetMessageHandler(13);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(13, MakeReply());
    packet.GetSessionLayer().SetCorrelator(7);
    const NET::RefCountedMessage reply(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;

    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            tst.GetRequestManager().RegisterRequest(7, 1, 0);
            handler->HandleMessage(1, reply);
            benchmark::DoNotOptimize(listener.last);
        }));
        raw = std::min(raw, TimeDecodes([&] {
            std::vector<Entry> entries;
            rawFailed |= !RawDecode(body, entries);
            benchmark::DoNotOptimize(entries.data());
        }));
    }
    if (listener.errors || listener.count != 1000 || rawFailed)
        state.SkipWithError("a decode failed");
    state.counters["ratio"] = raw / ours;
    std::printf("Reply of 1000 records: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", ours * 1e6,
                raw * 1e6, raw / ours);
}
BENCHMARK(FrameDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

// GetNewTournamentsForArenex: 100 tournaments of eight game options, two
// entries and two fixed teams, through the frame beside raw reads.
using JavaNET::TournamentService::Tournament;

class TournamentsListener : public JavaNET::TournamentService::TournamentServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void GetNewTournamentsForArenex(unsigned int, const std::vector<Tournament>& result) override
    {
        count = result.size();
        last = result.empty() ? 0 : result.back().fixedLevel;
    }
    std::size_t count = 0;
    std::int32_t last = 0;
    int errors = 0;
};

NET::Data MakeTournamentsReply()
{
    std::vector<Tournament> tournaments(100);
    for (int i = 0; i < 100; ++i) {
        Tournament& t = tournaments[i];
        t.id = i;
        t.name = "tournament-" + std::to_string(i);
        t.gameOptions.assign(8, i);
        t.map = "arena-map";
        t.tournamentStartTime = 1700000000000LL + i;
        t.gameType = static_cast<std::uint8_t>(i);
        t.member18 = "rules";
        t.member20.resize(2);
        for (auto& entry : t.member20) {
            entry.member1 = i;
            entry.member3 = "entry";
            entry.member4 = "label";
        }
        t.fixedTeams.resize(2);
        for (auto& team : t.fixedTeams) {
            team.TeamName = "team-name";
            team.overrideItemTypeIds.assign(2, 42);
        }
        t.fixedLevel = i;
    }
    NET::Data body;
    NET::Serializer::ToData(tournaments, body);
    return body;
}

// ACE's readers for each member, strings bounded as ours, into the same records.
struct RawTournamentReader
{
    ACE_InputCDR& in;

    bool Str(std::string& out)
    {
        ACE_CDR::ULong length = 0;
        if (!in.read_ulong(length) || length > in.length())
            return false;
        out.resize(length);
        return !length || in.read_char_array(&out[0], length);
    }
    bool Bool(bool& out)
    {
        ACE_CDR::Boolean b = false;
        if (!in.read_boolean(b))
            return false;
        out = b;
        return true;
    }
    bool Long(std::int32_t& out)
    {
        ACE_CDR::Long v = 0;
        if (!in.read_long(v))
            return false;
        out = v;
        return true;
    }
    bool One(Tournament& t)
    {
        ACE_CDR::ULong n = 0;
        ACE_CDR::Long state = 0;
        ACE_CDR::LongLong start = 0;
        ACE_CDR::Octet gameType = 0;
        if (!Long(t.id) || !Str(t.name) || !in.read_ulong(n))
            return false;
        for (ACE_CDR::ULong i = 0; i < n; ++i) {
            std::int32_t option = 0;
            if (!Long(option))
                return false;
            t.gameOptions.push_back(option);
        }
        if (!Str(t.map) || !Long(t.nbTeams) || !Long(t.nbPlayersPerTeam) || !in.read_long(state) ||
            !Long(t.participantsCount) || !in.read_longlong(start) || !Long(t.subscriptionFee) ||
            !in.read_octet(gameType) || !Long(t.minLevel) || !Long(t.maxLevel) || !Long(t.minRank) ||
            !Long(t.maxRank) || !Long(t.maxRounds) || !Bool(t.member17) || !Str(t.member18) || !Long(t.member19) ||
            !in.read_ulong(n))
            return false;
        t.state = static_cast<JavaNET::TournamentService::TournamentState>(state);
        t.tournamentStartTime = start;
        t.gameType = gameType;
        for (ACE_CDR::ULong i = 0; i < n; ++i) {
            JavaNET::TournamentService::TournamentEntry entry;
            if (!Long(entry.member1) || !Bool(entry.member2) || !Str(entry.member3) || !Str(entry.member4))
                return false;
            t.member20.push_back(std::move(entry));
        }
        if (!Bool(t.member21) || !Long(t.minPlayerPerTeamAtSubscription) || !Bool(t.withFixedTeams) ||
            !in.read_ulong(n))
            return false;
        for (ACE_CDR::ULong i = 0; i < n; ++i) {
            JavaNET::TournamentService::FixedTeam team;
            ACE_CDR::ULong m = 0;
            if (!Long(team.member1) || !Str(team.TeamName) || !in.read_ulong(m))
                return false;
            for (ACE_CDR::ULong j = 0; j < m; ++j) {
                ACE_CDR::LongLong id = 0;
                if (!in.read_longlong(id))
                    return false;
                team.overrideItemTypeIds.push_back(id);
            }
            t.fixedTeams.push_back(std::move(team));
        }
        return Bool(t.allowFreePlayers) && Long(t.fixedLevel);
    }
};

bool RawDecodeTournaments(const NET::Data& body, std::vector<Tournament>& out)
{
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    ACE_CDR::ULong version = 0;
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(version) || !in.read_ulong(count))
        return false;
    RawTournamentReader reader{in};
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        Tournament t;
        if (!reader.One(t))
            return false;
        out.push_back(std::move(t));
    }
    return true;
}

void TournamentsDecodeVersusRawCdr(benchmark::State& state)
{
    NET::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    TournamentsListener listener;
    JavaNET::TournamentService::TournamentService tnm(listener);
    NET::MessageHandler* const handler = tnm.GetNetworkInterface().GetMessageHandler(1);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(1, MakeTournamentsReply());
    packet.GetSessionLayer().SetCorrelator(7);
    const NET::RefCountedMessage reply(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;

    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    std::int32_t rawLast = -1;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            tnm.GetRequestManager().RegisterRequest(7, 1, 0);
            handler->HandleMessage(1, reply);
            benchmark::DoNotOptimize(listener.last);
        }));
        raw = std::min(raw, TimeDecodes([&] {
            std::vector<Tournament> tournaments;
            rawFailed |= !RawDecodeTournaments(body, tournaments);
            rawLast = tournaments.empty() ? -1 : tournaments.back().fixedLevel;
            benchmark::DoNotOptimize(tournaments.data());
        }));
    }
    if (listener.errors || listener.count != 100 || rawFailed || rawLast != listener.last)
        state.SkipWithError("a decode failed");
    state.counters["ratio"] = raw / ours;
    std::printf("GetNewTournamentsForArenex of 100 tournaments: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n",
                ours * 1e6, raw * 1e6, raw / ours);
}
BENCHMARK(TournamentsDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
