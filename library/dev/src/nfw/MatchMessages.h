#pragma once

#include <cstdint>

#include "javanet/HighScoreService.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/AfterMatchRecords.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace NFW {
namespace Client {

// One-byte codes of the match messages.
enum MessageCode : std::uint8_t
{
    kTournamentResultMessage = 5,
    kKeepAliveMessage = 16,
    kResultMessage = 21,
    kGameFinishedMessage = 33,
    kSpectatorEntryMessage = 39,
    kForcedLocalAvatarInformationsMessage = 46,
    kStartingStatusMessage = 58,
    kActionMessage = 65,
    kEntryMessage = 69,
    kStartMessage = 83,
    kReadyMessage = 89,
    kIngameStatusMessage = 128,
    kStopKeepAliveMessage = 130,
    kTrickMessage = 208,
    kGameStatisticsMessage = 212,
    kRankingAndAttributeMessage = 217,
    kAbortMessage = 219,
    kHighScoreInsertedMessage = 220,
    kStartLoadMessage = 230,
};

} // namespace Client

// The structured bodies of the match messages: one writer a body sent, one
// reader a body received. A reader is given the packet and the index of its
// entry: past the last entry it reads nothing and answers false. A body that
// cannot be read raises NET::Serializer::Exception.
namespace Common {

// Entry (69) and SpectatorEntry (39).
struct EntryBody
{
    std::uint32_t avatarId = 0;
    std::uint32_t entryValue = 0;
    std::uint32_t entryExtra = 0;
};

// Start (83).
struct StartBody
{
    std::uint32_t avatarId = 0;
    // Synchronised-clock milliseconds.
    std::uint64_t dateToStart = 0;
};

// Abort (219).
struct AbortBody
{
    std::uint32_t avatarId = 0;
    // 1 when the client leaves by itself.
    std::int32_t exitReason = 0;
    bool mustReinitGame = false;
};

// Trick (208).
struct Trick
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & date & trickId;
    }

    std::uint32_t avatarId = 0;
    std::uint64_t date = 0;
    std::uint32_t trickId = 0;
};

// Action (65): the type byte, then the sport's record.
struct ActionBody
{
    ActionBase::Type type = 0;
    NET::Data payload;
};

// Written with version 2: avatarId, entryValue and entryExtra.
NET::Data WriteEntry(const EntryBody& entry);
bool ReadEntry(const NET::Message& message, std::uint32_t index, EntryBody& entry);
bool ReadStart(const NET::Message& message, std::uint32_t index, StartBody& start);
bool ReadStartingStatus(const NET::Message& message, std::uint32_t index, StartingStatus& status);
// Version 0.
NET::Data WriteReady(std::uint32_t avatarId);
// Version 2.
NET::Data WriteAbort(const AbortBody& abort);
bool ReadAbort(const NET::Message& message, std::uint32_t index, AbortBody& abort);
// Version 0 both ways.
NET::Data WriteTrick(const Trick& trick);
bool ReadTrick(const NET::Message& message, std::uint32_t index, Trick& trick);
// One avatar's statistics out, version 0.
NET::Data WriteGameStatistics(const GameStatistics& statistics);
// Every avatar's statistics in.
bool ReadGameStatistics(const NET::Message& message, std::uint32_t index, AfterMatchGameStatistics& statistics);
NET::Data WriteAfterMatchGameStatistics(const AfterMatchGameStatistics& statistics);
bool ReadHighScoreInserted(const NET::Message& message, std::uint32_t index,
                           JavaNET::HighScoreService::ScoreInfo& score);
NET::Data WriteHighScoreInserted(const JavaNET::HighScoreService::ScoreInfo& score);
bool ReadRankingAndAttribute(const NET::Message& message, std::uint32_t index, RankingAndAttributeMessage& ranking);
NET::Data WriteRankingAndAttribute(const RankingAndAttributeMessage& ranking, std::uint32_t version);
// The sport's start-load record: its version word, then the record.
bool ReadStartLoad(const NET::Message& message, std::uint32_t index, StartLoadBase& startLoad);
NET::Data WriteStartLoad(const StartLoadBase& startLoad, std::uint32_t version);

// A buffer of payload + 1 bytes.
NET::Data WriteAction(ActionBase::Type type, const char* payload, std::uint32_t length);
inline NET::Data WriteAction(ActionBase::Type type, const NET::Data& payload)
{
    return WriteAction(type, payload.GetBytes(), payload.GetSize());
}
// The payload in a buffer of its own. An empty body raises "Read Failed: U8".
bool ReadAction(const NET::Message& message, std::uint32_t index, ActionBody& action);

// The body of one entry in a buffer aligned for decoding: a body that starts
// off an 8-byte boundary is copied, as the decoder aligns by address.
NET::Data AlignedBody(const NET::Data& body);

} // namespace Common
} // namespace NFW
