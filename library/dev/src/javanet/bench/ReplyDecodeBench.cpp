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
#include "library/dev/src/net/Message.h"
#include "library/dev/src/javanet/bench/DecodeComparison.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"

namespace {

using JavaNET::TestService::Entry;

using JAVANETBENCH::CompareDecodes;

// Keeps the size of the latest reply and the amount of its last record. FrameVersusRaw compares
// the raw decoder's last record with that amount, so last must stay a public member whose type is
// the return type of the lastOf function.
class EntriesListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    void Entries(unsigned int, const std::vector<Entry>& result) override
    {
        count = result.size();
        // back() on an empty vector is undefined, so an empty reply sets last to 0.
        last = result.empty() ? 0 : result.back().amount;
    }
    std::size_t count = 0;
    std::int64_t last = 0;
    int errors = 0;
};

// Builds 1000 records whose last amount is 999 * 1000000007 = 999000006993. That differs from the
// listener's initial 0, so the comparison cannot succeed before a reply has been delivered.
NET::Data MakeReply()
{
    std::vector<Entry> entries(1000);
    for (int i = 0; i < 1000; ++i) {
        entries[i].id = i;
        entries[i].amount = 1000000007LL * i;
        entries[i].name = "entry-name-" + std::to_string(10000 + i);
        // Fixes every name at 16 characters. "entry-name-" has 11 and the numbers 10000 to 10999
        // have 5, so nothing is padded or cut now; the line holds the length if the prefix
        // changes.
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
    // Read only to move past it: the record count comes next in the stream.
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
        // The chain stops at the first read that fails. The length is compared with the bytes left
        // before the string is resized, so a bad length is refused without allocating for it.
        if (!in.read_long(id) || !in.read_longlong(amount) || !in.read_ulong(length) || length > in.length())
            return false;
        entry.name.resize(length);
        if ((length && !in.read_char_array(&entry.name[0], length)) || !in.read_boolean(flag))
            return false;
        entry.id = id;
        entry.amount = amount;
        entry.flag = flag;
        // The vector grows record by record and does not reserve count places, so a count larger
        // than the body cannot cause a large allocation on its own.
        out.push_back(std::move(entry));
    }
    return true;
}


// GetNewTournamentsForArenex: 100 tournaments of eight game options, two
// entries and two fixed teams, through the frame beside raw reads.
using JavaNET::TournamentService::Tournament;

// Does for tournaments what EntriesListener does for entries. Its last value is fixedLevel, the
// final field of a tournament on the wire, so a raw reader that loses its place earlier in the
// record is likely to end with a different value.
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

// Fills only part of each record; the remaining members go out with whatever their default
// construction gives them. The last tournament has fixedLevel 99, which is the value both decoders
// must end with.
NET::Data MakeTournamentsReply()
{
    std::vector<Tournament> tournaments(100);
    for (int i = 0; i < 100; ++i) {
        Tournament& t = tournaments[i];
        t.id = i;
        t.name = "tournament-" + std::to_string(i);
        t.gameOptions.assign(8, i);
        t.map = "arena-map";
        // The value needs more than 32 bits, hence the LL suffix.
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
    // The reader borrows the stream, which must outlive it. All methods advance this one read
    // position, so the order in which they are called is the wire layout.
    ACE_InputCDR& in;

    // Takes a ulong length, checks it against the bytes left, then copies that many characters. A
    // zero length succeeds without a further read.
    bool Str(std::string& out)
    {
        ACE_CDR::ULong length = 0;
        if (!in.read_ulong(length) || length > in.length())
            return false;
        out.resize(length);
        return !length || in.read_char_array(&out[0], length);
    }
    // ACE reads into its own Boolean type, so the value passes through a local; out is untouched
    // when the read fails.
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
    // Reads one tournament field by field in wire order and gives up at the first failure, leaving
    // t half filled; the caller then discards it. The counter n serves the three sequences in
    // turn, each time refilled by the last read of the condition just before the loop.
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
        // The operators run left to right and stop at the first failure, so the order of the terms
        // is the order on the wire and must not be rearranged. The final term fetches the number
        // of member20 entries.
        if (!Str(t.map) || !Long(t.nbTeams) || !Long(t.nbPlayersPerTeam) || !in.read_long(state) ||
            !Long(t.participantsCount) || !in.read_longlong(start) || !Long(t.subscriptionFee) ||
            !in.read_octet(gameType) || !Long(t.minLevel) || !Long(t.maxLevel) || !Long(t.minRank) ||
            !Long(t.maxRank) || !Long(t.maxRounds) || !Bool(t.member17) || !Str(t.member18) || !Long(t.member19) ||
            !in.read_ulong(n))
            return false;
        // state, start and gameType were read into ACE's types and are converted only once the
        // whole chain has succeeded.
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
            // A separate counter is needed here because n still bounds the loop over the teams.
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
        // && also runs left to right, so allowFreePlayers is read before fixedLevel.
        return Bool(t.allowFreePlayers) && Long(t.fixedLevel);
    }
};

// Skips the leading ulong, takes the count and lets one reader work through all the records on the
// same stream. A record that fails ends the decoding with false, and out keeps the complete ones
// before it.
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

// The reply through the service's handler of its command against the raw
// decoding of the same body; both must end with the same last value.
template <class Service, class Listener, class Record>
void FrameVersusRaw(benchmark::State& state, std::uint8_t command, const NET::Data& replyBody, std::size_t expected,
                    bool (*rawDecode)(const NET::Data&, std::vector<Record>&),
                    decltype(Listener::last) (*lastOf)(const Record&), const char* what)
{
    NET::Initialize();
    // Keeps messages below WARN from being written, so their cost does not enter the timing.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    Listener listener;
    Service service(listener);
    // The lambda captures by reference, listener included, which holds because all of it lives
    // until CompareDecodes returns.
    CompareDecodes(state, what, listener, service, command, replyBody, expected, [&](const NET::Data& body) {
        std::vector<Record> records;
        const bool read = rawDecode(body, records);
        benchmark::DoNotOptimize(records.data());
        // The order matters: back() may be called only when the read succeeded and left at least
        // one record.
        return read && !records.empty() && lastOf(records.back()) == listener.last;
    });
}

// 13 is the command whose reply reaches Entries, and 1000 matches the records built by MakeReply.
// The lambda captures nothing, which lets it convert to the plain function pointer that
// FrameVersusRaw takes.
void FrameDecodeVersusRawCdr(benchmark::State& state)
{
    FrameVersusRaw<JavaNET::TestService::TestService, EntriesListener, Entry>(
        state, 13, MakeReply(), 1000, RawDecode, [](const Entry& e) { return e.amount; }, "Reply of 1000 records");
}
BENCHMARK(FrameDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

// The same comparison with command 1 and 100 tournaments. The lambda returns fixedLevel, the field
// TournamentsListener keeps as last.
void TournamentsDecodeVersusRawCdr(benchmark::State& state)
{
    FrameVersusRaw<JavaNET::TournamentService::TournamentService, TournamentsListener, Tournament>(
        state, 1, MakeTournamentsReply(), 100, RawDecodeTournaments, [](const Tournament& t) { return t.fixedLevel; },
        "GetNewTournamentsForArenex of 100 tournaments");
}
BENCHMARK(TournamentsDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
