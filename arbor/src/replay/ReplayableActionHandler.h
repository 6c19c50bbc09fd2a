#pragma once

#include <cstdint>
#include <exception>

#include "arbor/src/client/ActionHandler.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "arbor/src/replay/ReplayableActionBase.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/Log.h"

namespace GhostAndReplay {
namespace Client {

// The action handler of a replayable race client. Messages replayed from a
// ghost arrive with stream id 0: their avatars take the replay's ids and
// their dates its offset (the manager's, unless a translation is set); live
// ones pass unchanged. A ranking ends a recording.
class ReplayableActionHandler : public Arbor::Client::ActionHandler
{
public:
    using Arbor::Client::ActionHandler::ActionHandler;

    void HandleTrick(const NFW::Common::Trick& trick, std::uint32_t streamId) override;
    void HandleRankingAndAttribute(const NFW::Common::RankingAndAttributeMessage& ranking) override;

    // The replay's id map and offset in place of the manager's (tools and
    // tests).
    void SetReplayTranslation(GhostIdMap ids, std::int64_t offsetMs);

protected:
    std::uint32_t TranslateId(std::uint32_t avatarId) const;
    std::int64_t ReplayOffset() const;
    void Translate(ReplayableActionBase& action) const;

    // Reads the received start-load into `record` and, while a ghost is
    // replayed, merges the ghost's one into it (`Record` over
    // ReplayableStartLoadBase). False, logged on `logger`, when either body
    // does not read: the caller then stops. A replay whose ghost holds no
    // start-load logs "Unable to merge StartLoadMessage" and keeps the record.
    // The merge drops the live avatars when `clearUnlessRecording` is set and
    // the manager does not record (each sport has its own rule).
    template <class Record>
    bool ReadStartLoad(const NET::Data& body, Record& record, bool clearUnlessRecording,
                       const SYS::LoggerPtr& logger, const char* ghostFailure) const
    {
        try {
            NET::Serializer::FromData(body, record);
        } catch (const std::exception& exception) {
            SYS_LOG_ERROR(logger, "ActionHandler", "Impossible to deserialize StartLoadMessage, check version (%s)",
                          exception.what());
            return false;
        }
        GhostAndReplayManager* const manager = GhostAndReplayManager::PeekInstance();
        if (!manager || !manager->IsReplaying())
            return true;
        const NET::Data stored = manager->GetStartLoadMessage();
        if (stored.GetSize() == 0) {
            SYS_LOG_ERROR(logger, "ActionHandler", "Unable to merge StartLoadMessage");
            return true;
        }
        Record ghost;
        try {
            NET::Serializer::FromData(stored, ghost);
        } catch (const std::exception& exception) {
            SYS_LOG_ERROR(logger, "ActionHandler", ghostFailure, exception.what());
            return false;
        }
        record.MergeStartLoadMessage(ghost, clearUnlessRecording && !manager->IsRecording());
        return true;
    }

private:
    GhostIdMap replayIds;
    std::int64_t replayOffset = 0;
};

} // namespace Client
} // namespace GhostAndReplay
