/*
 * Declares the shop client for scripts and the handler that forwards the shop's replies. The
 * client sends the requests, the handler receives the outcomes, and the correlator ties them
 * together.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/ShopService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The shop service's replies go to functions of the "ShopService" table.
class ShopServiceClientHandler : public JavaNET::ShopService::ShopServiceResponseHandler, public TableCallbacks
{
public:
    // The service may return several ids, but the script callback receives a single one or nil.
    void BuyGood(unsigned int correlator, const std::vector<std::int64_t>& result) override;
    void BuyBackGood(unsigned int correlator) override;
    void SellGoods(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using ShopServiceClientHandlerContainer = BackEndClientHandlerContainer<ShopServiceClientHandler>;

// "ShopService" in "Client": buys, buys back and sells goods.
class ShopServiceClient
    : public BackEndClient<JavaNET::ShopService::ShopService, JavaNET::ShopService::ShopServiceResponseHandler,
                           ShopServiceClientHandler>
{
public:
    explicit ShopServiceClient(const char* tableName = "ShopService") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    // The only request that needs a stack-reading method; the other two are registered through
    // typed helper functions in the source file.
    int BuyGoodLUA(lua_State* L);
};

} // namespace OnlineFramework
