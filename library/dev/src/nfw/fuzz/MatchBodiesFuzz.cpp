// Whatever a match server sends: the first byte picks the reader (the match
// bodies, the ranking body, the test sport's start-load record, one avatar's
// characteristics), the rest is the body. What decodes is written again and
// read back: the second writing must equal the first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include <log4cxx/logger.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"
#include "library/dev/src/nfw/testing/TestSport.h"

namespace {

namespace Common = NFW::Common;
using Reader = std::function<bool(const NET::Message&)>;

// Sizes are compared first, so memcmp reads only bytes both sides have, and two empty bodies match
// without handing memcmp a pointer that may be null.
bool SameBytes(const NET::Data& a, const NET::Data& b)
{
    return a.GetSize() == b.GetSize() && (a.GetSize() == 0 || std::memcmp(a.GetBytes(), b.GetBytes(), a.GetSize()) == 0);
}

// Reads the packet's body into a record, writes it, reads that and writes it
// again; both writings must agree.
template <class Record>
bool RoundTrip(const NET::Message& packet, bool (*read)(const NET::Message&, std::uint32_t, Record&),
               const std::function<NET::Data(const Record&)>& write)
{
    Record first;
    // A refused body ends the check here. A reader may also refuse by throwing, which the fuzzer
    // entry point catches.
    if (!read(packet, 0, first))
        return false;
    // The reference is this first writing and not the input, so a body that decodes but is not
    // laid out as the writer would lay it out still passes.
    const NET::Data once = write(first);
    Record second;
    read(NFWTEST::Packet({{0, once}}), 0, second);
    // abort ends the process, so the fuzzer records the input; a thrown Serializer::Exception
    // would be swallowed by the entry point's catch.
    if (!SameBytes(write(second), once))
        std::abort();
    return true;
}

// A hash map writes in its own order, which hangs on its history: the same
// entries inserted afresh in key order write alike.
void SortTechniques(MESSAGE::ExperienceDetails& details)
{
    // The entries are copied out before the container is emptied. Keys held as 7, 2, 5 go back in
    // as 2, 5, 7.
    const std::map<std::uint32_t, MESSAGE::LevelDetails> sorted(details.techniques.begin(), details.techniques.end());
    details.techniques = {};
    for (const auto& technique : sorted)
        details.techniques.insert(technique);
}

// Takes its argument by value, so sorting leaves the caller's decoded record alone. Both writings
// pass through here; otherwise equal records could differ in entry order and abort.
Common::RankingAndAttributeMessage Canonical(Common::RankingAndAttributeMessage ranking)
{
    SortTechniques(ranking.learnResults.oldDetails);
    SortTechniques(ranking.learnResults.newDetails);
    return ranking;
}

// Takes the version from the first four bytes of the raw body, before any reader runs; a shorter
// body counts as version 0. Entry 0 must exist, which holds because the entry point builds each
// packet with one entry.
std::uint32_t VersionOf(const NET::Message& packet)
{
    const NET::Data& body = packet.GetApplicationLayer().GetMessages()[0].second;
    std::uint32_t version = 0;
    if (body.GetSize() < sizeof version)
        return 0;
    // Copied rather than cast, since the body's bytes need not be aligned for a 32-bit load.
    std::memcpy(&version, body.GetBytes(), sizeof version);
    return version;
}

NET::Data WriteAvatar(const Common::AvatarCharacteristics& avatar)
{
    NET::Serializer::OArchive ar;
    ar & avatar;
    return NET::Serializer::GetData(ar);
}

// Has the parameter list RoundTrip expects, hence the unused number. It returns nothing but true,
// so a failed decode can only be signalled by an exception.
bool ReadAvatar(const NET::Message& packet, std::uint32_t, Common::AvatarCharacteristics& avatar)
{
    NET::Serializer::IArchive ar(Common::AlignedBody(packet.GetApplicationLayer().GetMessages()[0].second));
    ar & avatar;
    return true;
}

// Position matters: the input's first byte modulo the eleven entries selects the reader. Adding or
// moving an entry changes what stored inputs exercise; byte 11 now selects the first reader, but
// would select a twelfth.
const Reader kReaders[] = {
    [](const NET::Message& p) { return RoundTrip<Common::EntryBody>(p, Common::ReadEntry, Common::WriteEntry); },
    [](const NET::Message& p) {
        // Decoded only: nothing is written back, so this row can catch crashes but no disagreement
        // between reader and writer.
        Common::StartBody start;
        return Common::ReadStart(p, 0, start);
    },
    [](const NET::Message& p) {
        return RoundTrip<Common::StartingStatus>(p, Common::ReadStartingStatus, [](const Common::StartingStatus& s) {
            NET::Serializer::OArchive ar;
            // The version word precedes the record on the wire and is not part of it, so it is
            // written separately.
            NET::Serializer::WriteVersion(0, ar);
            ar & s;
            return NET::Serializer::GetData(ar);
        });
    },
    [](const NET::Message& p) { return RoundTrip<Common::AbortBody>(p, Common::ReadAbort, Common::WriteAbort); },
    [](const NET::Message& p) { return RoundTrip<Common::Trick>(p, Common::ReadTrick, Common::WriteTrick); },
    [](const NET::Message& p) {
        return RoundTrip<Common::AfterMatchGameStatistics>(p, Common::ReadGameStatistics,
                                                           Common::WriteAfterMatchGameStatistics);
    },
    [](const NET::Message& p) {
        return RoundTrip<JavaNET::HighScoreService::ScoreInfo>(p, Common::ReadHighScoreInserted,
                                                               Common::WriteHighScoreInserted);
    },
    [](const NET::Message& p) {
        return RoundTrip<Common::ActionBody>(p, Common::ReadAction, [](const Common::ActionBody& action) {
            return Common::WriteAction(action.type, action.payload);
        });
    },
    [](const NET::Message& p) {
        // Writes in the version the input declared. The lambda keeps it by value and uses it for
        // both writings, so they share one layout.
        const std::uint32_t version = VersionOf(p);
        return RoundTrip<Common::RankingAndAttributeMessage>(
            p, Common::ReadRankingAndAttribute,
            [version](const Common::RankingAndAttributeMessage& r) {
                return Common::WriteRankingAndAttribute(Canonical(r), version);
            });
    },
    [](const NET::Message& p) {
        const std::uint32_t version = VersionOf(p);
        NFWTEST::TestStartLoad first;
        // The result is not looked at, so a body that does not throw goes on to the comparison.
        Common::ReadStartLoad(p, 0, first);
        const NET::Data once = Common::WriteStartLoad(first, version);
        NFWTEST::TestStartLoad second;
        Common::ReadStartLoad(NFWTEST::Packet({{230, once}}), 0, second);
        if (!SameBytes(Common::WriteStartLoad(second, version), once))
            std::abort();
        return true;
    },
    [](const NET::Message& p) {
        return RoundTrip<Common::AvatarCharacteristics>(p, ReadAvatar, WriteAvatar);
    },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The initialiser of a local static runs on the first call only, so logging is turned off once
    // and not per input.
    static const bool quiet = [] {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const Reader& reader = kReaders[data[0] % (sizeof kReaders / sizeof kReaders[0])];
    // A one-byte input gives an empty body, which is still handed to the reader.
    const NET::Data body(static_cast<unsigned int>(size - 1), reinterpret_cast<const char*>(data + 1));
    try {
        // The bool is dropped, since a refusal is a valid outcome. Exceptions of other types pass
        // the catch and end the run as a finding.
        reader(NFWTEST::Packet({{0, body}}));
    } catch (const NET::Serializer::Exception&) {
    }
    return 0;
}
