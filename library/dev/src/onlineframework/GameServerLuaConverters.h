#pragma once

#include "javanet/QuestService.h"
#include "luaplus/LuaObject.h"

namespace OnlineFramework {

// The reward's experience maps as the sub-tables "characteristics" and
// "domains" of `table`, keyed by the avatar bimap's names of the ids (the
// number where the bimap has none or there is no bimap).
void ExperienceDetailsToLua(LuaPlus::LuaObject& table, const JavaNET::QuestService::UnifiedReward& reward);

} // namespace OnlineFramework
