#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "arbor/src/replay/ReplayableStartLoadBase.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace Sledra {

// What the host opens the race with, besides the base record: who sits in
// which sled, and which avatars the computer drives.
class StartLoadMessage : public GhostAndReplay::Client::ReplayableStartLoadBase
{
public:
    using Crew = NFW::Common::ClubTeam;

    StartLoadMessage();
    ~StartLoadMessage() override;

    // The base's keys, then "Teams" (the crews with a pilot at least,
    // numbered without gaps, each mapping a place number to its avatar) and
    // "AiList".
    void ToLua(LuaPlus::LuaObject table) const override;
    // Teams, then AiList; reading empties both first.
    void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    std::vector<Crew> teams;
    std::list<std::uint32_t> aiList;

protected:
    // The ghost's crews and computer-driven avatars after the present ones
    // (none with `clearFirst`), under their ghost ids; empty places stay 0.
    void MergeSpecificData(const ReplayableStartLoadBase& ghost, bool clearFirst) override;
};

} // namespace Sledra
