#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "javanet/SportEventService.h"
#include "library/dev/src/onlineframework/RequestHandlerClient.h"

struct lua_State;

namespace OnlineFramework {

// The sport events go to the global table "SportEvent"; nothing is kept
// per request, the scripts tell the answers apart by correlator.
class SportEventRequestHandler : public JavaNET::SportEventService::SportEventServiceResponseHandler,
                                 public GlobalCallbacks
{
public:
    void GetSportEventInfoForAllActivitiesDefaultTimeZone(
        unsigned int correlator,
        const std::map<std::int32_t, JavaNET::SportEventService::SportEventInfo>& result) override;
    void GetSportEventInfoByActivityDefaultTimeZone(unsigned int correlator,
                                                    const JavaNET::SportEventService::SportEventInfo& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

// "SportEvent" in "Client": the running events of the sport activities.
class SportEventClient
    : public RequestHandlerClient<JavaNET::SportEventService::SportEventService, SportEventRequestHandler>
{
public:
    explicit SportEventClient(SportEventRequestHandler& handler, const char* tableName = "SportEvent")
        : RequestHandlerClient(handler, tableName)
    {
    }

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetSportEventInfoByActivityLUA(lua_State* L);
    int GetSportEventInfoForAllActivitiesLUA(lua_State* L);
};

} // namespace OnlineFramework
