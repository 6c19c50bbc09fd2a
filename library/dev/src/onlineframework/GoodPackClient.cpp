/*
 * Carries the use of a pack from the script to the service and the answer back. UseGoodPackLUA
 * starts the request, and later one of the handler's methods calls a function of the callback
 * table with the correlator first. After it come the changed goods, the error's details or, for a
 * time-out, nothing more.
 */
#include "library/dev/src/onlineframework/GoodPackClient.h"

namespace OnlineFramework {

void GoodPackClientHandler::UseGoodPack(unsigned int correlator,
                                        const std::vector<JavaNET::GoodPackService::GoodWithDelta>& result)
{
    // Without a script state no table can be made, so the answer ends here with no call.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject goods;
    // The size only reserves room. An empty result still reaches the callback, as an empty table.
    goods.AssignNewTable(state, static_cast<int>(result.size()));
    int index = 1;
    for (const JavaNET::GoodPackService::GoodWithDelta& changed : result) {
        LuaPlus::LuaObject entry = goods.CreateTable(index++);
        entry.SetNumber("id", static_cast<double>(changed.good.id));
        entry.SetNumber("typeId", static_cast<double>(changed.good.typeId));
        // The change of the stock, not the stock.
        entry.SetNumber("quantity", changed.delta);
        entry.SetNumber("quality", changed.good.quality);
    }
    CallBack(OFW_LUA_SITE("", "useGoodPackCallback", "UseGoodPackCallback:"), correlator, goods);
}

void GoodPackClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                        const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "GoodPackError", "GoodPackError:"), correlator, errorType, errorCode, details);
}

void GoodPackClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "GoodPackTimeout", "GoodPackTimeout:"), correlator);
}

void GoodPackClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectDirect("UseGoodPack", this, &GoodPackClient::UseGoodPackLUA);
    AdoptTable(table);
}

unsigned int GoodPackClient::UseGoodPackLUA(std::uint32_t avatarId, std::int64_t goodId)
{
    // The script's unsigned id becomes the service's signed one, so 4294967295 goes out as -1.
    return UseGoodPack(static_cast<std::int32_t>(avatarId), goodId);
}

} // namespace OnlineFramework
