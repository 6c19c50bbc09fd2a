#include "onlineframework/LoginClient.h"

#include "onlineframework/OFWLog.h"
#include "onlineframework/OnlineClient.h"

namespace OnlineFramework {

LoginClient::LoginClient(OnlineClient& hub_) : LoginService::LoginClient(this), hub(hub_)
{
}

LoginClient::~LoginClient() = default;

unsigned int LoginClient::RequestAvatarSelection(std::uint32_t avatarId)
{
    if (hasSelection && selectedAvatarId == avatarId)
        return selectionRequest;
    selectionRequest = SelectAvatar(avatarId);
    selectedAvatarId = avatarId;
    hasSelection = true;
    return selectionRequest;
}

void LoginClient::RequestError(unsigned int correlator, unsigned int code)
{
    if (correlator == 0 || correlator != selectionRequest || code != 0)
        return;
    hub.SetLoggedIn(true);
    hub.OnAvatarSelected();
}

void LoginClient::RequestTimeout(unsigned int)
{
}

void LoginClient::HandleLoginInfos(unsigned int, const MESSAGE::LoginService::LoginInfos&)
{
}

void LoginClient::AvatarCharacteristicsReceived(unsigned int correlator)
{
    pendingCharacteristics.erase(correlator);
}

void LoginClient::AvatarCharacteristicsFailed(unsigned int correlator, unsigned int code)
{
    if (pendingCharacteristics.erase(correlator) != 0)
        SYS_LOG_WARN(GetLogger(), "LoginClient", "Avatar characteristics request[%u] failed, code[%u]", correlator,
                     code);
}

void LoginClient::SetPendingCallback(const LuaPlus::LuaObject& callback)
{
    pendingCallback = std::make_unique<LuaPlus::LuaObject>(callback);
}

void LoginClient::ResetScriptReferences()
{
    pendingCallback.reset();
    callbackReference.Reset();
}

} // namespace OnlineFramework
