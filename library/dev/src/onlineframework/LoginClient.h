#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "luaplus/LuaObject.h"
#include "msg/login/LoginClient.h"

namespace OnlineFramework {

class OnlineClient;

// The hub's login client: the avatar selection of the script side, and the
// hub's logged-in flag it keeps.
class LoginClient : public LoginService::RequestHandler, public LoginService::LoginClient
{
public:
    explicit LoginClient(OnlineClient& hub);
    ~LoginClient() override;

    // The selection request for the id: a new one (login command 113) unless
    // that id is the one asked last, whose request number is kept.
    unsigned int RequestAvatarSelection(std::uint32_t avatarId);
    bool HasSelection() const { return hasSelection; }
    std::uint32_t GetSelectedAvatarId() const { return selectedAvatarId; }
    unsigned int GetSelectionRequest() const { return selectionRequest; }

    // The selection's answer comes as an error code, 0 for success.
    void RequestError(unsigned int correlator, unsigned int code) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleLoginInfos(unsigned int correlator, const MESSAGE::LoginService::LoginInfos& infos) override;

    // The characteristics requests of a login still unanswered: the avatar
    // client reports each answer or failure (a time-out as code 13).
    void AddPendingCharacteristics(unsigned int correlator) { pendingCharacteristics.insert(correlator); }
    bool IsCharacteristicsPending(unsigned int correlator) const { return pendingCharacteristics.count(correlator) != 0; }
    void AvatarCharacteristicsReceived(unsigned int correlator);
    void AvatarCharacteristicsFailed(unsigned int correlator, unsigned int code);

    void SetPendingCallback(const LuaPlus::LuaObject& callback);
    const LuaPlus::LuaObject* GetPendingCallback() const { return pendingCallback.get(); }
    LuaPlus::LuaObject& GetCallbackReference() { return callbackReference; }
    // The outgoing module's Lua state closes: nothing of it may stay.
    void ResetScriptReferences();

private:
    OnlineClient& hub;
    bool hasSelection = false;
    std::uint32_t selectedAvatarId = 0;
    unsigned int selectionRequest = 0;
    std::unique_ptr<LuaPlus::LuaObject> pendingCallback;
    LuaPlus::LuaObject callbackReference;
    std::set<unsigned int> pendingCharacteristics;
};

} // namespace OnlineFramework
