#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/GoodPackService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

namespace OnlineFramework {

// The good pack service's answers go to functions of the "GoodPack" table.
class GoodPackClientHandler : public JavaNET::GoodPackService::GoodPackServiceResponseHandler, public TableCallbacks
{
public:
    void UseGoodPack(unsigned int correlator, const std::vector<JavaNET::GoodPackService::GoodWithDelta>& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using GoodPackClientHandlerContainer = BackEndClientHandlerContainer<GoodPackClientHandler>;

// "GoodPack" in "Client": uses a pack good of an avatar.
class GoodPackClient
    : public BackEndClient<JavaNET::GoodPackService::GoodPackService,
                           JavaNET::GoodPackService::GoodPackServiceResponseHandler, GoodPackClientHandler>
{
public:
    explicit GoodPackClient(const char* tableName = "GoodPack") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    unsigned int UseGoodPackLUA(std::uint32_t avatarId, std::int64_t goodId);
};

} // namespace OnlineFramework
