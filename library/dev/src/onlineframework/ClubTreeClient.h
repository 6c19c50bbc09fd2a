#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "javanet/ClubTreeService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

namespace OnlineFramework {

class ClubTreeClient;

// The club-tree service's events go to the functions the script passed with
// each request, kept under its correlator until its first event.
class ClubTreeClientHandler : public JavaNET::ClubTreeService::ClubTreeServiceResponseHandler, public TableCallbacks
{
public:
    struct PendingRequest
    {
        LuaPlus::LuaObject onReply;
        LuaPlus::LuaObject onTimeout;
        LuaPlus::LuaObject onError;
    };

    void SetClient(ClubTreeClient* owner) { client = owner; }
    ClubTreeClient* GetClient() const { return client; }

    // A correlator already pending keeps its first functions.
    void AddPending(unsigned int correlator, const PendingRequest& request);
    std::size_t CountPending() const { return pending.size(); }
    // The script's functions, before its state goes.
    void ReleasePending() { pending.clear(); }

    void ResetServiceTree(unsigned int correlator) override;
    void GetTreeResetCost(unsigned int correlator, const JavaNET::ClubTreeService::Amount& result) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

private:
    // The function the event needs; the entry is gone afterwards. Nil when none was pending.
    LuaPlus::LuaObject TakeFunction(unsigned int correlator, LuaPlus::LuaObject PendingRequest::*function);

    ClubTreeClient* client = nullptr;
    std::map<unsigned int, PendingRequest> pending;
};

using ClubTreeClientHandlerContainer = BackEndClientHandlerContainer<ClubTreeClientHandler>;

// "ClubTree" in "Client": resets a service tree and asks what that costs.
class ClubTreeClient
    : public BackEndClient<JavaNET::ClubTreeService::ClubTreeService,
                           JavaNET::ClubTreeService::ClubTreeServiceResponseHandler, ClubTreeClientHandler>
{
public:
    explicit ClubTreeClient(const char* tableName = "ClubTree");

    void RegisterLua(LuaPlus::LuaObject& parent);
    // Also the functions of the requests still pending.
    void ResetScriptReferences();

    void ResetServiceTreeLUA(std::int32_t first, std::int32_t second, LuaPlus::LuaObject onReply,
                             LuaPlus::LuaObject onTimeout, LuaPlus::LuaObject onError);
    void GetTreeResetCostLUA(LuaPlus::LuaObject onReply, LuaPlus::LuaObject onTimeout, LuaPlus::LuaObject onError);
};

} // namespace OnlineFramework
