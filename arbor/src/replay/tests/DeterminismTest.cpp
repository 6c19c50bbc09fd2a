// A recorded match replays to the same bits: a test sport integrates double
// positions from its Action payloads; 600 frames are recorded on a manual
// clock, written to a ghost file, loaded into a fresh manager and replayed
// twice at other start dates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/ghostandreplay/Ghost.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "arbor/src/replay/tests/support/ReplayFixture.h"

namespace {

const int kFrames = 600;
const std::uint64_t kFrameMs = 16;
const std::uint32_t kRival = 8;

// Payload: the avatar (u32) and a speed (double), as raw bytes.
std::string MovePayload(std::uint32_t avatar, double speed)
{
    std::string payload(12, '\0');
    std::memcpy(&payload[0], &avatar, 4);
    std::memcpy(&payload[4], &speed, 8);
    return payload;
}

// Moves each avatar by its speed over the time since its last move (since
// the start at first); keeps the rival's positions.
class IntegratingHandler : public GHOSTCLIENTTEST::ListeningHandler
{
public:
    using ListeningHandler::ListeningHandler;

    void HandleGameStart(std::uint32_t avatarId, std::uint64_t dateToStart) override
    {
        ListeningHandler::HandleGameStart(avatarId, dateToStart);
        start = dateToStart;
    }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t streamId) override
    {
        ListeningHandler::HandlePlayerAction(type, body, streamId);
        if (body.GetSize() != 12)
            return;
        std::uint32_t avatar = 0;
        double speed = 0.0;
        std::memcpy(&avatar, body.GetBytes(), 4);
        std::memcpy(&speed, body.GetBytes() + 4, 8);
        const std::uint64_t now = client->GetTime();
        const auto last = lastMove.find(avatar);
        const std::uint64_t since = last == lastMove.end() ? start : last->second;
        lastMove[avatar] = now;
        double& position = positions[avatar];
        position += speed * static_cast<double>(now - since) / 1000.0;
        if (avatar == kRival)
            rivalTrace.push_back(position);
    }

    std::uint64_t start = 0;
    std::map<std::uint32_t, std::uint64_t> lastMove;
    std::map<std::uint32_t, double> positions;
    std::vector<double> rivalTrace;
};

class DeterminismTest : public GHOSTCLIENTTEST::ReplayFixture
{
protected:
    IntegratingHandler* Integrating()
    {
        auto* const integrating = new IntegratingHandler(client.get());
        client->SetActionHandler(integrating);
        handler = integrating;
        return integrating;
    }

    // The pump run every millisecond from the start date to the end of the
    // last frame, so each message comes at its own shifted time.
    void ReplayFrom(std::uint64_t startDate)
    {
        for (std::uint64_t t = startDate; t <= startDate + kFrames * kFrameMs + 8; ++t) {
            clock.Set(t);
            client->ReplayMessages();
        }
    }
};

TEST_F(DeterminismTest, AReplayedMatchGivesTheRecordedPositionsBitForBit)
{
    const std::uint64_t recordStart = 2000000;
    IntegratingHandler* recorder = Integrating();
    manager->InitGhostContext("run", "me", "today", "Slope", "Race", "");
    clock.Set(recordStart - 5000);
    client->Receive(NFW::Client::kStartMessage, Start(77, recordStart));
    for (int frame = 0; frame < kFrames; ++frame) {
        clock.Set(recordStart + frame * kFrameMs + 3);
        const double mine = 2.5 + std::sin(frame * 0.37) * 1.3;
        const double rival = 3.1 + std::cos(frame * 0.11) / 7.0;
        const std::string own = MovePayload(77, mine);
        client->SendAction(1, own.data(), static_cast<std::uint32_t>(own.size()));
        // Rival moves arrive off the frame beat.
        clock.Advance(frame % 5);
        client->Receive(NFW::Client::kActionMessage, Action(1, MovePayload(kRival, rival)));
    }
    ASSERT_EQ(recorder->rivalTrace.size(), static_cast<std::size_t>(kFrames));
    const std::vector<double> recorded = recorder->rivalTrace;
    const std::vector<GhostAndReplay::GhostMessage> messages = manager->GetRecordingGhost()->messages;
    ASSERT_EQ(messages.size(), 2u * kFrames);

    const std::string file = manager->MakeFileName();
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(manager->WriteCurrentGhostToFile(file));

    // A fresh manager: the client's and the fixture's references let go.
    client.reset();
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
    ASSERT_EQ(GhostAndReplay::GhostAndReplayManager::PeekInstance(), nullptr);
    manager = GhostAndReplay::GhostAndReplayManager::GetInstance();
    MakeClient();
    ASSERT_TRUE(manager->LoadGhostFromFile(file));

    for (const std::uint64_t replayStart : {std::uint64_t(7000000), std::uint64_t(9123457)}) {
        IntegratingHandler* replayer = Integrating();
        if (replayStart == 7000000) {
            clock.Set(replayStart - GhostAndReplay::Client::ReplayableArborClient::kReplayStartDelay);
            client->SendANewStartDate();
        } else {
            manager->SetNewStartDate(replayStart);
            replayer->start = replayStart;
        }
        const std::int64_t offset = static_cast<std::int64_t>(replayStart - recordStart);
        ASSERT_EQ(manager->GetTimeOffset(), offset);
        ReplayFrom(replayStart);

        // Every recorded message, in order, at its time plus the offset.
        ASSERT_EQ(replayer->heard.size(), messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const GHOSTCLIENTTEST::Heard& heard = replayer->heard[i];
            EXPECT_EQ(heard.code, static_cast<std::uint8_t>(messages[i].second.first)) << i;
            EXPECT_EQ(heard.body, Bytes(messages[i].second.second)) << i;
            EXPECT_EQ(heard.time, messages[i].first + offset) << i;
            EXPECT_EQ(heard.streamId, 0u) << i;
        }
        ASSERT_EQ(replayer->rivalTrace.size(), recorded.size());
        EXPECT_EQ(std::memcmp(replayer->rivalTrace.data(), recorded.data(), recorded.size() * sizeof(double)), 0);
    }
}

} // namespace
