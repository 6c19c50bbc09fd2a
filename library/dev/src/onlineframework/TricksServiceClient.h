#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/TricksService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The tree state as the scripts write it: one '0' or '1' a bit, character
// 8k+j being bit j of byte k; a text is padded with '0' to whole bytes and
// any other character is a clear bit.
std::vector<std::int8_t> PackTreeState(const std::string& text);
std::string UnpackTreeState(const std::vector<std::int8_t>& bytes);

// The tricks service's replies go to functions of the "TricksService" table,
// in the state of that table; before registration (and after the release of
// the script references) every event that would call Lua is dropped.
class TricksServiceClientHandler : public JavaNET::TricksService::TricksServiceResponseHandler, public TableCallbacks
{
public:
    LuaPlus::LuaState* GetLuaState() const { return GetCallbackTable().GetState(); }

    void ResetTricks(unsigned int correlator, const JavaNET::TricksService::Amount& result) override;
    void GetResetCost(unsigned int correlator, const JavaNET::TricksService::Amount& result) override;
    void GetTotalTrickSlotNumber(unsigned int correlator, const std::int32_t& result) override;
    void GetBoughtTrickSlotNumber(unsigned int correlator, const std::int32_t& result) override;
    void BuyTrickSlot(unsigned int correlator, const JavaNET::TricksService::Amount& result) override;
    void GetNextTrickSlotCost(unsigned int correlator, const std::int32_t& result) override;
    void GetNextTrickSlotLevel(unsigned int correlator, const std::int32_t& result) override;
    void GetBuyableTrickSlotNumber(unsigned int correlator, const std::int32_t& result) override;
    void GetAlternateResetCost(unsigned int correlator, const JavaNET::TricksService::Amount& result) override;
    void GetTricksByAvatarForActivity(unsigned int correlator, const std::vector<std::int64_t>& result) override;
    void ChangeTree(unsigned int correlator) override;
    void GetTricksTreeByAvatarForActivity(unsigned int correlator,
                                          const JavaNET::TricksService::TricksTree& result) override;
    void GiveTrickToAvatar(unsigned int correlator) override;
    void GetAllResetCosts(unsigned int correlator, const std::vector<JavaNET::TricksService::Amount>& result) override;
    void ResetAvatarTricksInActivity(unsigned int correlator, const JavaNET::TricksService::Amount& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using TricksServiceClientHandlerContainer = BackEndClientHandlerContainer<TricksServiceClientHandler>;

// "TricksService" in "Client": trick slots, tricks, the tricks tree.
class TricksServiceClient
    : public BackEndClient<JavaNET::TricksService::TricksService,
                           JavaNET::TricksService::TricksServiceResponseHandler, TricksServiceClientHandler>
{
public:
    explicit TricksServiceClient(const char* tableName = "TricksService") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    int ChangeTreeLUA(lua_State* L);
    int ResetAvatarTricksInActivityLUA(lua_State* L);

private:
    // The methods of two numbers and of none, one proxy call each.
    template <unsigned int (JavaNET::TricksService::TricksService::*Call)(std::int32_t, std::int32_t)>
    int TwoNumbersLUA(lua_State* L);
    template <unsigned int (JavaNET::TricksService::TricksService::*Call)()>
    int NoArgumentLUA(lua_State* L);
};

} // namespace OnlineFramework
