#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/LotteryService.h"
#include "library/dev/src/onlineframework/RequestHandlerClient.h"

struct lua_State;

namespace OnlineFramework {

// The lottery's answers go to "Meridel"."LuckyDip"; a prize request is
// remembered with the avatar it was made for until it ends.
class LotteryRequestHandler : public JavaNET::LotteryService::LotteryServiceResponseHandler,
                              public GlobalCallbacks,
                              public AvatarRequestMap
{
public:
    LotteryRequestHandler() : AvatarRequestMap("Lottery") {}

    void GetWinPrizeList(unsigned int correlator, const std::vector<JavaNET::LotteryService::Prize>& result) override;
    void GetLotteryFee(unsigned int correlator, const JavaNET::LotteryService::Amount& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

// "Lottery" in "Client": the prizes an avatar wins and the lottery's fee.
class LotteryClient : public RequestHandlerClient<JavaNET::LotteryService::LotteryService, LotteryRequestHandler>
{
public:
    explicit LotteryClient(LotteryRequestHandler& handler, const char* tableName = "Lottery")
        : RequestHandlerClient(handler, tableName)
    {
    }

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetWinPrizeListLUA(lua_State* L);
    int GetLotteryFeeLUA(lua_State* L);
};

} // namespace OnlineFramework
