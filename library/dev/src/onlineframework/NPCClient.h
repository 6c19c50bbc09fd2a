#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "javanet/NPCService.h"
#include "library/dev/src/onlineframework/RequestHandlerClient.h"

struct lua_State;

namespace OnlineFramework {

// The NPC service's answers go to "Meridel"."NPC"; each pending request keeps
// the tag handed back to the error and time-out functions.
class NPCRequestHandler : public JavaNET::NPCService::NPCServiceResponseHandler,
                          public GlobalCallbacks,
                          public RequestMap<std::uint32_t>
{
public:
    NPCRequestHandler() : RequestMap("NPC") {}

    void GetNpcInZones(unsigned int correlator,
                       const std::vector<JavaNET::NPCService::NonPlayerCharacter>& result) override;
    void GetAllClickableObjects(unsigned int correlator,
                                const std::vector<JavaNET::NPCService::NonPlayerCharacter>& result) override;
    // One record to "GetNPCById"; no service answer is routed here.
    virtual void GetNPCById(unsigned int correlator, const JavaNET::NPCService::NonPlayerCharacter& npc);
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

private:
    // The records of a pending request to the named function; the entry
    // leaves the map whether a function ran or not.
    void GetNPCHelper(unsigned int correlator, const std::vector<JavaNET::NPCService::NonPlayerCharacter>& npcs,
                      const char* function, bool single);
};

// "NPC" in "Client": the non-player characters of a set of zones.
class NPCClient : public RequestHandlerClient<JavaNET::NPCService::NPCService, NPCRequestHandler>
{
public:
    explicit NPCClient(NPCRequestHandler& handler, const char* tableName = "NPC")
        : RequestHandlerClient(handler, tableName)
    {
    }

    void RegisterLua(LuaPlus::LuaObject& parent);

    int GetNpcInZonesLUA(lua_State* L);
};

} // namespace OnlineFramework
