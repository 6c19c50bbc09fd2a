/*
 * Encodes and decodes the bodies of the match messages. Structured bodies start with a version
 * word: WriteBody and ReadBodyAt handle that word, the entry lookup and the buffer, and each
 * message supplies a lambda for its fields. Write and read lambdas must name the fields in the
 * same order, since the stream holds no field names. The action body is the exception, with a bare
 * type byte and no version.
 */
#include "library/dev/src/nfw/MatchMessages.h"

#include <cstring>

namespace NFW {
namespace Common {

using NET::Serializer::IArchive;
using NET::Serializer::OArchive;

namespace {

// Versions put on outgoing bodies. A new field goes at the end of the body with a higher number
// here and a matching version test in the reader, so that older bodies still decode.
const unsigned int kEntryVersion = 2;
const unsigned int kReadyVersion = 0;
const unsigned int kAbortVersion = 2;
const unsigned int kTrickVersion = 0;
const unsigned int kGameStatisticsVersion = 0;

// Opens the entry's body, reads its version word and hands the stream on.
template <class Reader>
bool ReadBodyAt(const NET::Message& message, std::uint32_t index, Reader read)
{
    const std::vector<NET::ApplicationLayer::Entry>& entries = message.GetApplicationLayer().GetMessages();
    // Tested before the output is touched, so on false the caller's record keeps its old values.
    if (index >= entries.size())
        return false;
    IArchive ar(AlignedBody(entries[index].second));
    // The version word comes first in the stream, and the lambdas branch on ar.version, so it has
    // to be read before they run.
    NET::Serializer::ReadVersion(ar);
    // Bytes left over after this are not looked at, so a body with extra fields at its end still
    // reads.
    read(ar);
    return true;
}

// Counterpart of ReadBodyAt: version word first, then the fields, then the finished buffer.
template <class Writer>
NET::Data WriteBody(unsigned int version, Writer write)
{
    OArchive ar;
    NET::Serializer::WriteVersion(version, ar);
    write(ar);
    return NET::Serializer::GetData(ar);
}

} // namespace

NET::Data AlignedBody(const NET::Data& body)
{
    // Copies only when needed: a body at an address ending in 0x10 is returned as it is, one
    // ending in 0x13 leaves remainder 3 and is copied.
    if (reinterpret_cast<std::uintptr_t>(body.GetBytes()) % 8 == 0)
        return body;
    return body.DeepCopy();
}

NET::Data WriteEntry(const EntryBody& entry)
{
    return WriteBody(kEntryVersion, [&entry](OArchive& ar) { ar & entry.avatarId & entry.entryValue & entry.entryExtra; });
}

bool ReadEntry(const NET::Message& message, std::uint32_t index, EntryBody& entry)
{
    return ReadBodyAt(message, index, [&entry](IArchive& ar) {
        // Cleared first, so fields an older version lacks read as 0 and not as leftovers. A
        // version 1 body fills avatarId and entryValue and leaves entryExtra 0.
        entry = EntryBody();
        ar & entry.avatarId;
        if (ar.version >= 1)
            ar & entry.entryValue;
        if (ar.version >= 2)
            ar & entry.entryExtra;
    });
}

bool ReadStart(const NET::Message& message, std::uint32_t index, StartBody& start)
{
    // The fields do not depend on the version; the word is read only to step past it.
    return ReadBodyAt(message, index, [&start](IArchive& ar) { ar & start.avatarId & start.dateToStart; });
}

bool ReadStartingStatus(const NET::Message& message, std::uint32_t index, StartingStatus& status)
{
    return ReadBodyAt(message, index, [&status](IArchive& ar) { status.serialize(ar, ar.version); });
}

NET::Data WriteReady(std::uint32_t avatarId)
{
    return WriteBody(kReadyVersion, [avatarId](OArchive& ar) { ar & avatarId; });
}

NET::Data WriteAbort(const AbortBody& abort)
{
    return WriteBody(kAbortVersion,
                     [&abort](OArchive& ar) { ar & abort.avatarId & abort.exitReason & abort.mustReinitGame; });
}

bool ReadAbort(const NET::Message& message, std::uint32_t index, AbortBody& abort)
{
    return ReadBodyAt(message, index, [&abort](IArchive& ar) {
        // A version 0 body holds just the avatar, which leaves reason 0 and no reinit.
        abort = AbortBody();
        ar & abort.avatarId;
        // Checked like the other fields: a body that ends inside the reason
        // fails instead of reading as 0.
        if (ar.version >= 1)
            ar & abort.exitReason;
        if (ar.version >= 2)
            ar & abort.mustReinitGame;
    });
}

NET::Data WriteTrick(const Trick& trick)
{
    return WriteBody(kTrickVersion, [&trick](OArchive& ar) { ar & trick; });
}

bool ReadTrick(const NET::Message& message, std::uint32_t index, Trick& trick)
{
    return ReadBodyAt(message, index, [&trick](IArchive& ar) { ar & trick; });
}

// Not the counterpart of ReadGameStatistics, which expects the record of all avatars;
// WriteAfterMatchGameStatistics writes that one.
NET::Data WriteGameStatistics(const GameStatistics& statistics)
{
    return WriteBody(kGameStatisticsVersion, [&statistics](OArchive& ar) { ar & statistics; });
}

bool ReadGameStatistics(const NET::Message& message, std::uint32_t index, AfterMatchGameStatistics& statistics)
{
    return ReadBodyAt(message, index, [&statistics](IArchive& ar) { ar & statistics; });
}

NET::Data WriteAfterMatchGameStatistics(const AfterMatchGameStatistics& statistics)
{
    return WriteBody(kGameStatisticsVersion, [&statistics](OArchive& ar) { ar & statistics; });
}

bool ReadHighScoreInserted(const NET::Message& message, std::uint32_t index,
                           JavaNET::HighScoreService::ScoreInfo& score)
{
    return ReadBodyAt(message, index, [&score](IArchive& ar) { ar & score; });
}

NET::Data WriteHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo& score)
{
    return WriteBody(0, [&score](OArchive& ar) { ar & score; });
}

bool ReadRankingAndAttribute(const NET::Message& message, std::uint32_t index, RankingAndAttributeMessage& ranking)
{
    return ReadBodyAt(message, index, [&ranking](IArchive& ar) { ranking.serialize(ar, ar.version); });
}

NET::Data WriteRankingAndAttribute(const RankingAndAttributeMessage& ranking, std::uint32_t version)
{
    // The caller's version is used twice, as the word in the body and as the choice of layout.
    // Both must be the same number, as the reader picks its layout from the word.
    return WriteBody(version, [&ranking, version](OArchive& ar) {
        const_cast<RankingAndAttributeMessage&>(ranking).serialize(ar, version);
    });
}

bool ReadStartLoad(const NET::Message& message, std::uint32_t index, StartLoadBase& startLoad)
{
    return ReadBodyAt(message, index, [&startLoad](IArchive& ar) { startLoad.serialize(ar, ar.version); });
}

NET::Data WriteStartLoad(const StartLoadBase& startLoad, std::uint32_t version)
{
    return WriteBody(version, [&startLoad, version](OArchive& ar) { startLoad.serialize(ar, version); });
}

NET::Data WriteAction(ActionBase::Type type, const char* payload, std::uint32_t length)
{
    NET::Data body = NET::Data::Allocate(length + 1);
    body.GetWritableBytes()[0] = static_cast<char>(type);
    // With length 0 the payload pointer is not touched, so it may be null; the body is then the
    // type byte alone.
    if (length)
        std::memcpy(body.GetWritableBytes() + 1, payload, length);
    return body;
}

bool ReadAction(const NET::Message& message, std::uint32_t index, ActionBody& action)
{
    const std::vector<NET::ApplicationLayer::Entry>& entries = message.GetApplicationLayer().GetMessages();
    if (index >= entries.size())
        return false;
    const NET::Data& body = entries[index].second;
    // The type byte is required. A body of exactly one byte is valid and gives an empty payload.
    if (body.GetSize() == 0)
        NET::Serializer::Fail("Read Failed: U8");
    action.type = static_cast<ActionBase::Type>(body.GetBytes()[0]);
    // The sport's record decodes from its own first byte.
    action.payload = NET::Data(body.GetSize() - 1, body.GetBytes() + 1);
    return true;
}

} // namespace Common
} // namespace NFW
