#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <lua.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/login/LoginClient.h"

namespace GAF {
class LoadingScreen;
}

namespace LuaPlus {
class LuaState;
}

namespace OnlineFramework {

class LoginClient;
class OnlineClient;

// The login service's events, each handed to the login client.
class LoginRequestHandler : public LoginService::RequestHandler
{
public:
    explicit LoginRequestHandler(LoginClient& client) : client(client) {}

    void RequestError(unsigned int correlator, unsigned int code) override;
    void RequestTimeout(unsigned int correlator) override;
    void HandleLoginInfos(unsigned int correlator, const MESSAGE::LoginService::LoginInfos& infos) override;
    void HandleMatrixInfo(unsigned int correlator, const std::string& matrixId, const std::string& matrix) override;
    void HandlePutIntoJail(unsigned int duration) override;
    void HandleRemovedFromJail() override;
    void HandleOnHold(unsigned int correlator, const MESSAGE::LoginService::OnHoldInfo& info) override;

private:
    LoginClient& client;
};

// The script side of the login service: the table "Login", its loading
// dialog, and one result table a login, given only once the characteristics
// of every avatar of the account are in the avatar cache.
class LoginClient : public LoginService::LoginClient, public virtual LuaPlus::Bound
{
public:
    using AvatarMap = std::map<std::uint32_t, MESSAGE::LoginService::AvatarInformations>;
    using VersionMap = std::map<std::string, std::uint32_t>;
    using Completion = std::function<void(int status, const AvatarMap& avatars, std::uint64_t serverDate,
                                          const std::string& ticket, std::uint64_t onlineTime,
                                          std::uint64_t offlineTime, bool antiTiredness, const VersionMap& versions)>;

    static constexpr std::uint64_t kRequestTimeout = 30000;
    static constexpr unsigned int kMaxCharacteristicsRetries = 5;
    // Statuses of the client's own.
    static constexpr int kStatusConnectionDropped = 4;
    static constexpr int kStatusTimeout = 5;
    static constexpr int kStatusNotConnected = 7;
    static constexpr unsigned int kCodeLoggedTwice = 19;

    struct PendingCharacteristicsRequest
    {
        std::uint32_t avatarId = 0;
        unsigned int attempts = 0;
    };

    explicit LoginClient(OnlineClient& hub);
    ~LoginClient() override;

    // Fills (or makes) "Client"."Login".
    void RegisterLua(LuaPlus::LuaObject& clientTable);
    // The hub lets the module's Lua state go: the dialog and every Lua value go.
    void ResetScriptReferences();

    // The result table of a login, also for the city client's replayed one.
    LuaPlus::LuaObject ConstructLoginInfos(LuaPlus::LuaState* state, int status, const AvatarMap& avatars,
                                           bool fakeLogin, std::uint64_t serverDate, const std::string& ticket,
                                           std::uint64_t onlineTime, std::uint64_t offlineTime, bool antiTiredness,
                                           const VersionMap& versions);
    MESSAGE::LoginService::AvatarInformations GetAvatarInfosFromLua(const LuaPlus::LuaObject& table);

    void Authentication(const std::string& login, const std::string& password, const std::string& extra);
    void LoginError(unsigned int correlator, unsigned int code);
    void LoginFailed(unsigned int code);
    void HandleRequestTimeout(unsigned int correlator);
    void HandleAuthentication(const MESSAGE::LoginService::LoginInfos& reply);
    virtual void HandleMatrixInfo(unsigned int correlator, const std::string& matrixId, const std::string& matrix);
    void HandlePutIntoJail(unsigned int duration);
    void HandleRemovedFromJail();
    void HandleOnHold(const MESSAGE::LoginService::OnHoldInfo& info);
    void PopServerErrorMessage(const std::string& storedText, const std::string& shownText);
    // The main connection dropped: a login still running ends with 4.
    void HandleConnectionDrop();

    // The avatar client's answers to the login's characteristics requests.
    void AvatarCharacteristicsReceived(unsigned int correlator);
    void AvatarCharacteristicsFailed(unsigned int correlator, unsigned int code);
    void AddPendingCharacteristics(unsigned int correlator, std::uint32_t avatarId = 0);
    bool IsCharacteristicsPending(unsigned int correlator) const { return pendingCharacteristics.count(correlator) != 0; }
    const std::map<unsigned int, PendingCharacteristicsRequest>& GetPendingCharacteristics() const
    {
        return pendingCharacteristics;
    }

    // The same avatar's pending selection keeps its correlator; the confirmed one gives 0.
    unsigned int RequestSelectAvatar(std::uint32_t avatarId);
    std::uint32_t GetSelectedAvatarId() const { return selectingAvatar; }
    unsigned int GetSelectCorrelator() const { return selectCorrelator; }

    // The Lua methods' bodies.
    void RequestLogout();
    void RegisterLoginCallback(const LuaPlus::LuaObject& function);
    void RegisterMatrixCallback(const LuaPlus::LuaObject& function);
    void ReplyMatrixValues(const std::string& values);
    unsigned int RequestUpdateAvatarList();
    void PopLoadingScreen();
    void CancelLoginRequest();
    void CancelLoadingScreen();
    void SetLoadingScreenTitle(const std::string& title);

    // The dialog, made on first need; null while no GUI runs.
    GAF::LoadingScreen* ShowLoadingDialog();
    GAF::LoadingScreen* GetDialog() const { return dialog.get(); }
    // What the dialog was last told, also without a GUI.
    const std::string& GetDialogTitle() const { return dialogTitle; }
    const std::string& GetDialogText() const { return dialogText; }

    unsigned int GetLoginCorrelator() const { return loginCorrelator; }
    const std::string& GetLastErrorText() const { return lastErrorText; }
    void SetLastErrorText(const std::string& text) { lastErrorText = text; }
    bool IsCancelled() const { return cancelled; }
    int GetStatus() const { return status; }
    bool IsLoginRunning() const { return phase != Phase::None; }
    const AvatarMap& GetAvatars() const { return avatars; }
    const LuaPlus::LuaObject& GetLuaTable() const { return luaTable; }

private:
    enum class Phase
    {
        None,
        Deferred,
        Awaiting,
        Characteristics
    };

    void LoginCallback(int status, const AvatarMap& avatars, std::uint64_t serverDate, const std::string& ticket,
                       std::uint64_t onlineTime, std::uint64_t offlineTime, bool antiTiredness,
                       const VersionMap& versions);
    // Ends the running login with the status: the stored avatars go, the
    // completion (when bound) hears it.
    void EndLogin(int status);
    // The running login's one completion call.
    void Complete(int status, const AvatarMap& avatars, std::uint64_t serverDate, std::uint64_t onlineTime,
                  std::uint64_t offlineTime, bool antiTiredness, const VersionMap& versions);
    void RestartDynamicContent();
    void CheckVersions(const VersionMap& versions) const;
    void SetDialogTitle(const std::string& text);
    void SetDialogText(const std::string& text);
    void ReplySelectAvatarCallback(unsigned int correlator);
    void ReplySelectAvatarErrorCallback(unsigned int correlator, unsigned int code);
    void ConfirmSelection(unsigned int correlator);

    int AuthenticationLUA(lua_State* L);
    int RequestLogoutLUA(lua_State* L);
    int RegisterLoginCallbackLUA(lua_State* L);
    int RegisterMatrixCallbackLUA(lua_State* L);
    int ReplyMatrixValuesLUA(lua_State* L);
    int UpdateAvatarListLUA(lua_State* L);
    int PopLoadingScreenLUA(lua_State* L);
    int CancelLoginRequestLUA(lua_State* L);
    int CancelLoadingScreenLUA(lua_State* L);
    int SetLoadingScreenTitleLUA(lua_State* L);

    OnlineClient& hub;
    std::map<unsigned int, PendingCharacteristicsRequest> pendingCharacteristics;
    Completion completion;
    LuaPlus::LuaObject matrixFunction;
    LoginRequestHandler requestHandler;
    bool hasLoginFunction = false;
    LuaPlus::LuaObject loginFunction;
    int status = 0;
    AvatarMap avatars;
    std::unique_ptr<GAF::LoadingScreen> dialog;
    unsigned int loginCorrelator = 0;
    std::string lastErrorText;
    bool cancelled = false;
    unsigned int selectCorrelator = 0;
    std::uint32_t selectingAvatar = 0;
    LuaPlus::LuaObject luaTable;
    std::uint64_t serverDate = 0;
    std::string connectionTicket;
    std::string matrixId;
    std::uint64_t onlineTime = 0;
    std::uint64_t offlineTime = 0;
    bool antiTiredness = false;
    VersionMap versions;
    unsigned int avatarListCorrelator = 0;
    // Not in the service's numbering: the login from its request to its one completion.
    Phase phase = Phase::None;
    // A selection being sent: its synchronous refusal comes with correlator 0.
    bool sendingSelection = false;
    std::string dialogTitle;
    std::string dialogText;
};

} // namespace OnlineFramework
