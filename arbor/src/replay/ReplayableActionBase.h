#pragma once

#include <cstdint>
#include <functional>

#include "library/dev/src/nfw/MatchRecords.h"

namespace GhostAndReplay {

class GhostAndReplayManager;

namespace Client {

// The ghost id of a replayed avatar: the one the manager knows, else a new
// one; 0 when the manager has none left.
std::uint32_t GhostAvatarIdOf(GhostAndReplayManager& manager, std::uint32_t avatarId);

// Live avatar id to ghost id, as a replay translates them.
using GhostIdMap = std::function<std::uint32_t(std::uint32_t)>;
// The manager's map (GhostAvatarIdOf); the manager must outlive it.
GhostIdMap GhostIdsOf(GhostAndReplayManager& manager);

// A race action a ghost can play again: whose it is and when it was taken.
class ReplayableActionBase : public NFW::Common::ActionBase
{
public:
    ReplayableActionBase() = default;
    ReplayableActionBase(std::uint32_t avatarId, std::uint64_t date) : avatarId(avatarId), date(date) {}
    ~ReplayableActionBase() override;

    virtual std::uint32_t GetAvatarId() const;

    void SetAvatarId(std::uint32_t value) { avatarId = value; }
    std::uint64_t GetDate() const { return date; }
    void SetDate(std::uint64_t value) { date = value; }

    // A replayed action: the avatar under its ghost id, the date moved by
    // the replay's offset.
    void RemapReplayed(GhostAndReplayManager& manager);
    void RemapReplayed(const GhostIdMap& ghostIds, std::int64_t timeOffset);

    // The base part, which a derived record writes before its own fields.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & date;
    }

protected:
    std::uint32_t avatarId = 0;
    std::uint64_t date = 0;
};

} // namespace Client
} // namespace GhostAndReplay
