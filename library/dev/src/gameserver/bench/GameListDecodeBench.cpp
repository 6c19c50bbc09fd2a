// A GameList reply of 200 game descriptions (version 1, each with an owner and
// eight sport options) through the lobby's handler (frame, decoding, the
// listener) beside raw ACE_InputCDR reads of the same fields into a fresh list
// of the same records, in the same run; the ratio is raw time over ours
// (bound 0.9).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "library/dev/src/gameserver/RequestBody.h"
#include "library/dev/src/gameserver/testing/RecordingLobby.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/MessageHandler.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using namespace MESSAGE::GameServerService;

// Both sides are timed with the same number of calls per sample, which keeps the two figures
// comparable.
const int kDecodesPerSample = 50;

// A listener that does next to nothing, so the measured time is that of the handler and the
// decoding. The two values it keeps are checked after the run to show that the list really
// arrived.
class CountingLobby : public GSTEST::BoundLobby
{
public:
    void OnGameListed(const std::vector<GameDescription>& list) override
    {
        count = list.size();
        // Reads through the owner without testing it, which holds because MakeGameList gives each
        // game one.
        last = list.empty() ? 0 : list.back().state.owner->id;
    }
    std::size_t count = 0;
    std::uint32_t last = 0;
};

// Builds the body through RequestBody, so it starts with version 1, followed by the list. Names
// and ids depend on the index, which makes the last record recognizable: game 199 has id 1199 and
// owner id 5199.
NET::Data MakeGameList()
{
    std::vector<GameDescription> games(200);
    for (int i = 0; i < 200; ++i) {
        GameDescription& game = games[i];
        game.options.name = "game-" + std::to_string(i);
        game.options.map = "stadium";
        game.options.options.assign(8, i);
        game.id = 1000 + i;
        game.lowRank = 1;
        game.highRank = 50;
        // The owner is optional, so an empty AvatarInfo is assigned first; the fields below can
        // then be set through it.
        game.state.owner = AvatarInfo();
        game.state.owner->id = 5000 + i;
        game.state.owner->name = "owner-" + std::to_string(i);
        game.state.owner->grade = "gold";
        game.state.numberOfPlayers = 3;
    }
    return GameServer::RequestBody(1, games);
}

// ACE's readers for the same fields, strings bounded as ours.
struct RawReader
{
    ACE_InputCDR& in;
    bool ok = true;

    // T is the record's field type and A the ACE type read from the stream. Once a read has
    // failed, ok stays false, later reads are skipped and their fields become 0, so callers can
    // read a whole record and test ok once.
    template <class T, class A>
    void Number(T& value)
    {
        A raw{};
        ok = ok && ReadOne(raw);
        value = static_cast<T>(raw);
    }
    bool ReadOne(ACE_CDR::ULong& x) { return in.read_ulong(x); }
    bool ReadOne(ACE_CDR::Long& x) { return in.read_long(x); }
    bool ReadOne(ACE_CDR::UShort& x) { return in.read_ushort(x); }
    bool ReadOne(ACE_CDR::Octet& x) { return in.read_octet(x); }
    bool ReadOne(ACE_CDR::Boolean& x) { return in.read_boolean(x); }
    void U32(std::uint32_t& v) { Number<std::uint32_t, ACE_CDR::ULong>(v); }
    void S32(std::int32_t& v) { Number<std::int32_t, ACE_CDR::Long>(v); }
    void U16(std::uint16_t& v) { Number<std::uint16_t, ACE_CDR::UShort>(v); }
    void Bool(bool& v) { Number<bool, ACE_CDR::Boolean>(v); }
    void String(std::string& v)
    {
        ACE_CDR::ULong length = 0;
        // The length is compared with the bytes left before the string is resized. A length of
        // 1000 with 20 bytes left sets ok to false and allocates nothing.
        ok = ok && in.read_ulong(length) && length <= in.length();
        if (!ok)
            return;
        v.resize(length);
        // An empty string has no characters to read, so the array read is skipped and ok stays
        // true.
        ok = !length || in.read_char_array(&v[0], length);
    }
    void Avatar(AvatarInfo& a)
    {
        U32(a.id);
        String(a.name);
        U32(a.sportLevel);
        U32(a.sportProgression);
        U32(a.sportRankingPoints);
        String(a.grade);
        U32(a.clubId);
        String(a.clubName);
    }
    // The reads must follow the wire order of the game description field by field. Moving one line
    // shifts what all later fields get.
    void Game(GameDescription& g)
    {
        GameOptions& o = g.options;
        String(o.name);
        U16(o.numberOfTeams);
        U16(o.playersPerTeam);
        U32(o.maxPlayers);
        String(o.map);
        Number<std::uint8_t, ACE_CDR::Octet>(o.gameType);
        U32(o.minSportLevel);
        U32(o.maxSportLevel);
        S32(o.matchType);
        U32(o.stake);
        std::uint32_t count = 0;
        U32(count);
        o.options.clear();
        // Testing ok in the loop stops it at the first failed read, so a count larger than the
        // data does not keep it running.
        for (std::uint32_t i = 0; ok && i < count; ++i) {
            std::int32_t value = 0;
            S32(value);
            o.options.push_back(value);
        }
        U32(o.spectatorFee);
        U32(g.id);
        U16(g.tournamentCurrentRound);
        U16(g.tournamentTotalRounds);
        U32(g.lowRank);
        U32(g.highRank);
        std::int32_t state = 0;
        S32(state);
        g.state.state = static_cast<GameStateKind>(state);
        // A flag on the wire tells whether an owner follows. Without it the avatar's fields are
        // absent and the optional stays empty.
        bool owner = false;
        Bool(owner);
        if (owner) {
            g.state.owner.emplace();
            Avatar(*g.state.owner);
        }
        U32(g.state.numberOfPlayers);
        Bool(g.state.passwordRequired);
        U16(g.state.numberOfSpectators);
    }
};

bool RawDecode(const NET::Data& body, std::vector<GameDescription>& out)
{
    // The byte order is given as little-endian explicitly, so the reads don't depend on the order
    // of the machine that runs them.
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    RawReader reader{in};
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    reader.U32(version);
    reader.U32(count);
    out.clear();
    for (std::uint32_t i = 0; reader.ok && i < count; ++i) {
        // The record is made in the list and filled in place, which saves moving it there
        // afterwards.
        out.emplace_back();
        reader.Game(out.back());
    }
    return reader.ok;
}

void GameListVersusRawReads(benchmark::State& state)
{
    // Logging is off so that the handler's time does not include writing log lines.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    CountingLobby lobby;
    // The handler is fetched from the interface the lobby is bound to and called directly, so
    // queueing and the receive path are not part of the time.
    NET::MessageHandler* const handler = lobby.recording.GetMessageHandler(148);
    NET::Message packet;
    packet.Create();
    packet.GetApplicationLayer().AddMessage(148, MakeGameList());
    const NET::RefCountedMessage message(packet, 0);
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;

    // A start value far above any real time lets the first sample replace it. Keeping the minimum
    // favours the samples least disturbed by other work on the machine.
    double ours = 1e30;
    double raw = 1e30;
    bool rawFailed = false;
    std::size_t rawCount = 0;
    for (auto _ : state) {
        ours = std::min(ours, TST::TimePerCall([&] { handler->HandleMessage(1, message); }, kDecodesPerSample));
        // A fresh list each time, as the handler hands the listener one.
        raw = std::min(raw, TST::TimePerCall(
                                [&] {
                                    std::vector<GameDescription> games;
                                    // The failure flag is gathered over all calls, so one bad
                                    // decode is not hidden by a later good one.
                                    rawFailed |= !RawDecode(body, games);
                                    rawCount = games.size();
                                    // Without this the compiler could drop work whose result is
                                    // never used.
                                    benchmark::DoNotOptimize(games.data());
                                },
                                kDecodesPerSample));
    }
    // Times mean nothing if the data was not decoded, so both counts must be 200 and the last
    // owner id 5000 + 199 = 5199.
    if (lobby.count != 200 || lobby.last != 5199 || rawFailed || rawCount != 200)
        state.SkipWithError("a decode failed");
    state.counters["ours_us"] = ours * 1e6;
    state.counters["raw_us"] = raw * 1e6;
    // Above 1 the handler is faster than the raw reads. With raw at 90 us and ours at 100 us the
    // ratio is 0.90, just on the bound. The bound is only reported beside it here; missing it does
    // not fail this function.
    state.counters["ratio"] = raw / ours;
    state.counters["min_ratio"] = 0.9;
    state.SetLabel("raw ACE_InputCDR reads");
    std::printf("GameList of 200: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", ours * 1e6, raw * 1e6,
                raw / ours);
}

// The fixed count gives 60 samples for each side. The benchmark's own time covers both sides
// together, so read the counters for the comparison.
BENCHMARK(GameListVersusRawReads)->Iterations(60)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
