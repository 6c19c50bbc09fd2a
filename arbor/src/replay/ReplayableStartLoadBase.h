#pragma once

#include "library/dev/src/nfw/MatchRecords.h"

namespace GhostAndReplay {
namespace Client {

// A sport's start-load record into which a ghost's one is merged: the
// ghost's avatars under their ghost ids, its match settings, then the
// sport's own fields.
class ReplayableStartLoadBase : public NFW::Common::StartLoadBase
{
public:
    // `clearFirst` (a pure replay) drops the live avatars first; a player
    // racing a ghost keeps them, followed by the ghost's. An avatar the
    // manager cannot give a ghost id to is left out.
    void MergeStartLoadMessage(const ReplayableStartLoadBase& ghost, bool clearFirst);

protected:
    // The sport's own fields, avatar ids translated through the manager's
    // ghost avatar map; nothing here.
    virtual void MergeSpecificData(const ReplayableStartLoadBase& ghost, bool clearFirst);
};

} // namespace Client
} // namespace GhostAndReplay
