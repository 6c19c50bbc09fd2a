/*
 * Connects scripts with the shop service for buying, buying back and selling goods. A request
 * returns its correlator to the script, and the handler repeats it in the callback for the reply,
 * error or time-out. Two of the three requests are registered through typed functions, while
 * buying reads the Lua stack itself to control how its last argument is widened.
 */
#include "library/dev/src/onlineframework/ShopServiceClient.h"

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"

namespace OnlineFramework {

void ShopServiceClientHandler::BuyGood(unsigned int correlator, const std::vector<std::int64_t>& result)
{
    // Only the first id is passed; an empty list passes nil.
    LuaPlus::LuaObject first;
    // The empty check must come first, as front() on an empty vector is undefined. Ids travel as
    // doubles, which are exact up to 2^53.
    if (!result.empty() && GetCallbackTable().GetState())
        first.AssignNumber(GetCallbackTable().GetState(), static_cast<double>(result.front()));
    // The call site is a local copy here, so that its debugOnly flag can be set before the call.
    LuaCallSite site = OFW_LUA_SITE("", "buyGoodCallback", "BuyGoodCallback:");
    site.debugOnly = true;
    CallBack(site, correlator, first);
}

void ShopServiceClientHandler::BuyBackGood(unsigned int correlator)
{
    LuaCallSite site = OFW_LUA_SITE("", "buyBackGoodCallback", "BuyBackGoodCallback:");
    site.debugOnly = true;
    CallBack(site, correlator);
}

void ShopServiceClientHandler::SellGoods(unsigned int correlator)
{
    LuaCallSite site = OFW_LUA_SITE("", "sellGoodsCallback", "sellGoodsCallback:");
    site.debugOnly = true;
    CallBack(site, correlator);
}

void ShopServiceClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                           const std::string& details)
{
    // Errors of buying back and selling also end up here, despite the callback's name; the
    // correlator tells which request failed.
    CallBack(OFW_LUA_SITE("", "buyGoodError", "ShopServiceError:"), correlator, errorType, errorCode, details);
}

void ShopServiceClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "buyGoodTimeout", "ShopServiceTimeout:"), correlator);
}

namespace {

// A free function with the client as first parameter gives the direct registration an exact list
// of argument types.
unsigned int BuyBackGoodTyped(ShopServiceClient& client, std::int32_t first, std::int64_t second)
{
    return client.BuyBackGood(first, second);
}

unsigned int SellGoodsTyped(ShopServiceClient& client, std::int32_t first, std::int64_t second, std::int32_t third)
{
    return client.SellGoods(first, second, third);
}

} // namespace

void ShopServiceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("BuyGood", &ShopServiceClient::BuyGoodLUA);
    table.RegisterObjectDirect("BuyBackGood", this, &BuyBackGoodTyped);
    table.RegisterObjectDirect("SellGoods", this, &SellGoodsTyped);
    AdoptTable(table);
}

int ShopServiceClient::BuyGoodLUA(lua_State* L)
{
    const std::int32_t first = LuaPlus::CheckInt(L, 2);
    const std::int32_t second = LuaPlus::CheckInt(L, 3);
    // The third goes out as its 32 bits widened with the upper half zero.
    const std::int64_t third = static_cast<std::uint32_t>(LuaPlus::CheckInt(L, 4));
    lua_pushnumber(L, BuyGood(first, second, third));
    return 1;
}

} // namespace OnlineFramework
