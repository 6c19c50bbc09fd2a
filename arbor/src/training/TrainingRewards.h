#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "library/dev/src/nfw/AfterMatchRecords.h"

namespace training {
namespace client {

// What a finished exercise earned; `extra` is carried, never shown to Lua.
struct TrainingRewards
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarMoney & accountMoney & regularItems & trainingItems & extra & trainingGauges;
    }

    std::uint32_t avatarMoney = 0;
    std::uint32_t accountMoney = 0;
    std::vector<NFW::Common::Reward> regularItems;
    std::vector<NFW::Common::Reward> trainingItems;
    std::int64_t extra = 0;
    std::map<std::int32_t, float> trainingGauges;
};

} // namespace client
} // namespace training
