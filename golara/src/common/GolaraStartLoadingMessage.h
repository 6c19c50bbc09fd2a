#pragma once

#include <cstdint>

#include "zandor/src/SportStartLoading.h"

namespace Golara {

// The soccer start-load record: the shared part, then the goalkeepers, the
// team-manager mode and the period duration before the kit, AI level and
// dictionary version.
class StartLoadingMessage : public Zandor::SportStartLoading
{
public:
    StartLoadingMessage();
    ~StartLoadingMessage() override;

    std::uint32_t useGoalKeeper = 1;
    std::uint32_t isTeamManagerMode = 0;
    std::uint32_t periodDuration = 0;
    std::uint32_t teamEquipment = 0;
    std::uint32_t aiLevel = 0;
    std::uint32_t dictionaryVersion = 0;

protected:
    void WriteOptions(NET::Serializer::OArchive& ar) const override;
    void ReadOptions(NET::Serializer::IArchive& ar) override;
    void OptionsToLua(LuaPlus::LuaObject& options) const override;
};

} // namespace Golara
