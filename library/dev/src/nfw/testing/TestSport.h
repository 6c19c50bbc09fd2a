#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/nfw/GameStatisticsConverter.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace NFWTEST {

// A sport's start-load record with a part of its own: a U32 and a string
// between the avatars and the game score, "sportValue" and "sportName" in
// Lua.
class TestStartLoad : public NFW::Common::StartLoadBase
{
public:
    void CreateFromLua(LuaPlus::LuaObject& table) override;
    void ToLua(LuaPlus::LuaObject table) const override;
    void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    std::uint32_t sportValue = 0;
    std::string sportName;
};

// Goals then Assists; counts its registrations.
class GoalsAssistsConverter : public NFW::Common::GameStatisticsConverter
{
public:
    int registrations = 0;

protected:
    void RegisterStatistics() override;
};

// Two avatars (7 and 42), avatar 42 with a slot holding an item with two
// bonuses, a buff, techniques and tricks; one team, a fixed team, a health
// step, the sport part set.
TestStartLoad TwoAvatarStartLoad();

} // namespace NFWTEST
