#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/javanet/buffservice/BuffServiceClient.h"
#include "library/dev/src/onlineframework/CallbackBackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// "Buff" in "Client": an avatar's temporary gains and the items that grant
// them. "OnAllAvatarBuffs" and "OnError" are found through the global
// "Client" at each answer, the other callbacks in the registered table.
class BuffClient : public NamedCallbackClient<JavaNET::BuffService::BuffServiceClient>
{
public:
    explicit BuffClient(const char* tableName = "Buff") : NamedCallbackClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetAllAvatarBuffsLUA(lua_State* L);
    int GetMaxPercentageGainsLUA(lua_State* L);
    std::uint32_t UseBoostItemLUA(std::int32_t avatarId, std::int64_t itemId);
    std::uint32_t UseBuffItemLUA(std::int32_t avatarId, std::int64_t itemId);
    std::uint32_t GetPercentageGainForActivityLUA(std::int32_t first, std::int32_t second);
    std::uint32_t GetNonExpiredBuffsOverriddenByBoostItemLUA(std::int32_t avatarId, std::int32_t itemId);
    std::uint32_t GetNonExpiredBuffsOverriddenByBuffItemLUA(std::int32_t avatarId, std::int32_t itemId);

    void OnAllAvatarBuffs(std::uint32_t requestId, const std::vector<JavaNET::BuffService::Buff>& buffs);
    void OnMaxPercentageGains(std::uint32_t requestId, const std::vector<std::int32_t>& gains);
    void OnUseBoostItem(std::uint32_t requestId);
    void OnUseBuffItem(std::uint32_t requestId);
    void OnPercentageGainForActivity(std::uint32_t requestId, std::int32_t gain);
    void OnGetNonExpiredBuffsOverriddenByBoostItem(std::uint32_t requestId,
                                                   const std::vector<JavaNET::BuffService::Buff>& buffs);
    void OnGetNonExpiredBuffsOverriddenByBuffItem(std::uint32_t requestId,
                                                  const std::vector<JavaNET::BuffService::Buff>& buffs);

private:
    // The buff tables of a list, in a table indexed from 1.
    static LuaPlus::LuaObject BuffList(LuaPlus::LuaState* state, const std::vector<JavaNET::BuffService::Buff>& buffs);
};

} // namespace OnlineFramework
