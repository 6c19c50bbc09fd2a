// The bases of the race actions and results: the base part goes first on the
// wire, a replay moves avatars to their ghost ids and dates by the offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>

#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableActionBase.h"
#include "arbor/src/replay/ReplayableResultBase.h"
#include "library/dev/src/net/Serializer.h"

namespace {

using GhostAndReplay::GhostAndReplayManager;
using GhostAndReplay::Client::ReplayableActionBase;
using GhostAndReplay::Client::ReplayableResultBase;

class ValueAction : public ReplayableActionBase
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // The base goes first so that the avatar and date land ahead of the value, at the offsets
        // the layout test reads.
        ReplayableActionBase::serialize(ar, version);
        ar & value;
    }

    float value = 0.0f;
};

class TimedResult : public ReplayableResultBase
{
public:
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // Same order as for actions, but the base part of a result has no date, so the end time
        // follows the avatar id directly.
        ReplayableResultBase::serialize(ar, version);
        ar & endTime;
    }

    double endTime = 0.0;
};

// Copies the bytes out because an offset need not be aligned for T. The bounds are not checked:
// offset plus the size of T must lie within the body.
template <class T>
T ReadAt(const NET::Data& data, std::size_t offset)
{
    T value{};
    std::memcpy(&value, data.GetBytes() + offset, sizeof value);
    return value;
}

TEST(ReplayableRecordsTest, TheBasePartIsWrittenFirstAndReadBack)
{
    ValueAction action;
    EXPECT_EQ(0u, action.GetAvatarId());
    EXPECT_EQ(0u, action.GetDate());
    action.SetAvatarId(7);
    action.SetDate(1000);
    action.value = 0.5f;
    const ReplayableActionBase& base = action;
    EXPECT_EQ(7u, base.GetAvatarId());

    NET::Data body;
    NET::Serializer::ToData(action, body);
    // 4 bytes of version, 4 of avatar id, 8 of date and 4 of float make 20.
    ASSERT_EQ(20u, body.GetSize());
    EXPECT_EQ(0u, ReadAt<std::uint32_t>(body, 0));
    EXPECT_EQ(7u, ReadAt<std::uint32_t>(body, 4));
    EXPECT_EQ(1000u, ReadAt<std::uint64_t>(body, 8));
    EXPECT_EQ(0.5f, ReadAt<float>(body, 16));

    ValueAction back;
    NET::Serializer::FromData(body, back);
    EXPECT_EQ(7u, back.GetAvatarId());
    EXPECT_EQ(1000u, back.GetDate());
    EXPECT_EQ(0.5f, back.value);

    TimedResult result;
    result.SetAvatarId(9);
    result.endTime = 61.5;
    NET::Serializer::ToData(result, body);
    // 4 + 4 + 8 bytes. The body still held the action's 20 bytes, so this also shows that ToData
    // replaces the old content; appending would give 36.
    ASSERT_EQ(16u, body.GetSize());
    EXPECT_EQ(9u, ReadAt<std::uint32_t>(body, 4));
    EXPECT_EQ(61.5, ReadAt<double>(body, 8));
}

TEST(ReplayableRecordsTest, ACutBodyFailsWithTheFieldItMisses)
{
    ValueAction action;
    NET::Data body;
    NET::Serializer::ToData(action, body);
    // The cuts fall inside the version (bytes 0 to 3), the avatar id (4 to 7) and the date (8 to
    // 15), and the error names the kind of field that could not be read.
    for (const auto& [size, text] : std::map<std::size_t, const char*>{
             {2, "Read Failed: Version not found"}, {6, "Read Failed: U32"}, {12, "Read Failed: U64"}}) {
        const NET::Data cut(static_cast<unsigned int>(size), body.GetBytes());
        ValueAction back;
        try {
            NET::Serializer::FromData(cut, back);
            // Reached when the read did not throw, which is the failure looked for here.
            ADD_FAILURE() << size;
        } catch (const NET::Serializer::Exception& e) {
            EXPECT_STREQ(text, e.what()) << size;
        }
    }
}

TEST(ReplayableRecordsTest, AReplayMapsIdsAndShiftsDates)
{
    const std::map<std::uint32_t, std::uint32_t> ghostIds{{12, 40}};
    // Looking up an id other than 12 throws, so a remap that passed the wrong id would fail the
    // test.
    const auto map = [&ghostIds](std::uint32_t id) { return ghostIds.at(id); };

    ValueAction action;
    action.SetAvatarId(12);
    action.SetDate(1000);
    action.RemapReplayed(map, 500);
    EXPECT_EQ(40u, action.GetAvatarId());
    EXPECT_EQ(1500u, action.GetDate());
    // A negative offset moves the date back: 1500 - 1500 = 0.
    action.RemapReplayed([](std::uint32_t id) { return id; }, -1500);
    EXPECT_EQ(0u, action.GetDate());

    TimedResult result;
    result.SetAvatarId(12);
    result.RemapReplayedIds(map);
    EXPECT_EQ(40u, result.GetAvatarId());
}

TEST(ReplayableRecordsTest, TheManagersMapGivesEachAvatarOneGhostId)
{
    GhostAndReplayManager* const manager = GhostAndReplayManager::GetInstance();
    ValueAction first;
    first.SetAvatarId(12);
    first.RemapReplayed(*manager);
    TimedResult result;
    result.SetAvatarId(12);
    result.RemapReplayedIds(*manager);
    ValueAction other;
    other.SetAvatarId(13);
    other.RemapReplayed(*manager);
    // The action and the result both carried avatar 12 and share the first ghost id; 13 gets the
    // next one.
    EXPECT_EQ(GhostAndReplayManager::kFirstGhostAvatarId, first.GetAvatarId());
    EXPECT_EQ(first.GetAvatarId(), result.GetAvatarId());
    EXPECT_EQ(GhostAndReplayManager::kFirstGhostAvatarId + 1, other.GetAvatarId());
    // Gives back the reference taken at the top, so the manager and its id map do not carry over
    // into another test.
    GhostAndReplayManager::ReleaseInstance();
}

} // namespace
