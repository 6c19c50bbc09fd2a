#pragma once

#include "arbor/src/replay/ReplayableActionBase.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace GhostAndReplay {
namespace Client {

// A race result a ghost can play again.
class ReplayableResultBase : public NFW::Common::ResultBase
{
public:
    using NFW::Common::ResultBase::ResultBase;
    ~ReplayableResultBase() override;

    // The avatar under its ghost id; a sport adds the other ids it carries.
    virtual void RemapReplayedIds(const GhostIdMap& ghostIds);
    // Through the manager's ghost avatar map.
    void RemapReplayedIds(GhostAndReplayManager& manager) { RemapReplayedIds(GhostIdsOf(manager)); }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }
};

} // namespace Client
} // namespace GhostAndReplay
