#include "library/dev/src/onlineframework/LotteryClient.h"

#include <lua.hpp>

#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

void LotteryRequestHandler::GetWinPrizeList(unsigned int correlator,
                                            const std::vector<JavaNET::LotteryService::Prize>& result)
{
    const std::int32_t* const avatarId = FindRequest(correlator);
    if (!avatarId)
        return;
    const LuaPlus::LuaObject luckyDip = FindLuaTable(GetCallbackTable().GetState(), {"Meridel", "LuckyDip"});
    if (GetLuaField(luckyDip, "WinPrizeReceived").IsFunction()) {
        LuaPlus::LuaObject prizes;
        prizes.AssignNewTable(luckyDip.GetState(), static_cast<int>(result.size()));
        int index = 1;
        for (const JavaNET::LotteryService::Prize& prize : result) {
            LuaPlus::LuaObject entry = prizes.CreateTable(index++, 0, 2);
            entry.SetInteger("itemTypeId", static_cast<std::int32_t>(prize.itemTypeId));
            entry.SetString("translationKey", prize.translationKey.c_str(),
                            static_cast<int>(prize.translationKey.size()));
        }
        CallLuaField(luckyDip, OFW_LUA_SITE("Meridel.LuckyDip", "WinPrizeReceived", nullptr),
                     static_cast<std::uint32_t>(*avatarId), prizes, correlator);
    }
    EndRequest(correlator);
}

// The fee reaches the scripts second value first.
void LotteryRequestHandler::GetLotteryFee(unsigned int correlator, const JavaNET::LotteryService::Amount& result)
{
    CallLuaPath(GetCallbackTable().GetState(), {"Meridel", "LuckyDip"},
                OFW_LUA_SITE("Meridel.LuckyDip", "LotteryFeeReceived", nullptr), result.credit, result.gold,
                correlator);
}

void LotteryRequestHandler::HandleError(unsigned int correlator, int, int errorCode, const std::string& details)
{
    LogError(correlator, errorCode, details);
}

void LotteryRequestHandler::HandleTimeout(unsigned int correlator)
{
    LogTimeout(correlator);
}

void LotteryClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetWinPrizeList", &LotteryClient::GetWinPrizeListLUA);
    table.RegisterObjectFunctor("GetLotteryFee", &LotteryClient::GetLotteryFeeLUA);
    AdoptTable(table);
}

int LotteryClient::GetWinPrizeListLUA(lua_State* L)
{
    const std::int32_t avatarId = CheckSigned(L, 2);
    const std::string text = LuaPlus::CheckString(L, 3);
    const unsigned int correlator = GetWinPrizeList(avatarId, text);
    GetHandler().AddRequest(correlator, avatarId);
    PushCorrelator(L, correlator);
    return 1;
}

int LotteryClient::GetLotteryFeeLUA(lua_State* L)
{
    const std::string text = LuaPlus::CheckString(L, 2);
    PushCorrelator(L, GetLotteryFee(text));
    return 1;
}

} // namespace OnlineFramework
