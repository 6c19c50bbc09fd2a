/*
 * Drives a login from the script call that starts it to the script callback that hears its result,
 * with a loading dialog showing progress. Authentication sends the request or leaves it with the
 * hub until the connection is up; HandleAuthentication takes the reply and asks for each avatar's
 * characteristics; when the last of these is in, Complete hands the result to the callback. The
 * phase, the correlators and the cancelled flag are shared by these steps and decide whether an
 * answer still counts. Complete does nothing in phase None, so a path that ends a login needs
 * another phase set first.
 */
#include "library/dev/src/onlineframework/LoginClient.h"

#include <libintl.h>

#include <cstdio>
#include <filesystem>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaCheckedInteger.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/ClientServiceVersions.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace OnlineFramework {

namespace {

// Each "%d", then the "%s", of a translated text replaced in turn; the
// catalogue's text never serves as a format.
std::string FillQueueText(const std::string& text, std::uint32_t position, std::uint32_t size,
                          const std::string& waiting)
{
    std::string out = text;
    const std::string numbers[] = {std::to_string(position), std::to_string(size)};
    std::size_t at = 0;
    for (const std::string& number : numbers) {
        // The search resumes behind the number just written, so "%d/%d" with 3 and 120 becomes
        // "3/%d" and then "3/120". A translation with a single "%d" shows the position and drops
        // the size; one that swaps the two numbers in its wording still gets the position first.
        at = out.find("%d", at);
        if (at == std::string::npos)
            break;
        out.replace(at, 2, number);
        at += number.size();
    }
    at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, waiting);
    return out;
}

// Hours, minutes, seconds with two digits each; hours widen past 99.
std::string FormatWaitingTime(std::uint32_t seconds)
{
    // 3725 seconds give "01:02:05". The largest 32-bit value gives "1193046:28:15", 13 characters,
    // so the buffer has room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

// Turns an error code into the status the scripts receive. 0 to 4 and 7 to 14 pass unchanged, 20
// and 21 move up by one to 21 and 22, and the rest, such as 5 or 15, become -1. LoginFailed goes
// through here; EndLogin takes a status that is already final.
int StatusOfCode(unsigned int code)
{
    if (code <= 4 || (code >= 7 && code <= 14))
        return static_cast<int>(code);
    if (code == 20)
        return 21;
    if (code == 21)
        return 22;
    return -1;
}

std::int64_t Integer64Field(const LuaPlus::LuaObject& table, const char* key)
{
    return LuaPlus::GetCheckedIntegerField<std::int64_t>(table, key, 0);
}

// Avatar ids run past the int keys of the table setters.
LuaPlus::LuaObject NumberKey(LuaPlus::LuaState* state, std::uint32_t id)
{
    LuaPlus::LuaObject key;
    key.AssignNumber(state, static_cast<double>(id));
    return key;
}

// The casts to 32 bits unsigned come before the one to double, so a stored -1 reaches the scripts
// as 4294967295. The dates go to double directly and stay exact up to 2^53.
LuaPlus::LuaObject AvatarTable(LuaPlus::LuaState* state, const MESSAGE::LoginService::AvatarInformations& info,
                               const std::string& zoneName)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetNumber("banDate", static_cast<double>(info.banDate));
    table.SetNumber("jailDuration", static_cast<double>(static_cast<std::uint32_t>(info.jailDuration)));
    table.SetNumber("jailPeriodNumber", static_cast<double>(static_cast<std::uint32_t>(info.jailPeriodNumber)));
    table.SetString("name", info.name.c_str());
    table.SetNumber("level", static_cast<double>(static_cast<std::uint32_t>(info.level)));
    table.SetString("title", info.title.c_str());
    table.SetString("currentZone", zoneName.c_str());
    table.SetNumber("lastConnectionDate", static_cast<double>(info.lastConnectionDate));
    return table;
}

} // namespace

// Carries more than failures: LoginError reads code 0 for an avatar selection as its confirmation.
void LoginRequestHandler::RequestError(unsigned int correlator, unsigned int code)
{
    client.LoginError(correlator, code);
}

void LoginRequestHandler::RequestTimeout(unsigned int correlator)
{
    client.HandleRequestTimeout(correlator);
}

// The correlator is dropped here, so HandleAuthentication has to judge by the phase and the
// cancelled flag whether the reply is still wanted.
void LoginRequestHandler::HandleLoginInfos(unsigned int, const MESSAGE::LoginService::LoginInfos& infos)
{
    client.HandleAuthentication(infos);
}

void LoginRequestHandler::HandleMatrixInfo(unsigned int correlator, const std::string& matrixId,
                                           const std::string& matrix)
{
    client.HandleMatrixInfo(correlator, matrixId, matrix);
}

void LoginRequestHandler::HandlePutIntoJail(unsigned int duration)
{
    client.HandlePutIntoJail(duration);
}

void LoginRequestHandler::HandleRemovedFromJail()
{
    client.HandleRemovedFromJail();
}

void LoginRequestHandler::HandleOnHold(unsigned int, const MESSAGE::LoginService::OnHoldInfo& info)
{
    client.HandleOnHold(info);
}

// The base is constructed before requestHandler and is given only its address; the handler can't
// be called until the members are built.
LoginClient::LoginClient(OnlineClient& hub_)
    : LoginService::LoginClient(&requestHandler), hub(hub_), requestHandler(*this)
{
    SetRequestTimeout(kRequestTimeout);
}

LoginClient::~LoginClient() = default;

// An existing "Login" table is extended, not replaced, so fields the scripts have already put
// there survive. The table is also kept in luaTable, because the replies to selections and list
// updates are looked up in it by name.
void LoginClient::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    LuaPlus::LuaObject table = clientTable.GetByName("Login");
    if (!table.IsTable())
        table.AssignNewTable(clientTable.GetState());
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("Authentication", &LoginClient::AuthenticationLUA);
    table.RegisterObjectFunctor("RequestLogout", &LoginClient::RequestLogoutLUA);
    table.RegisterObjectFunctor("RegisterLoginCallback", &LoginClient::RegisterLoginCallbackLUA);
    table.RegisterObjectFunctor("RegisterMatrixCallback", &LoginClient::RegisterMatrixCallbackLUA);
    table.RegisterObjectFunctor("ReplyMatrixValues", &LoginClient::ReplyMatrixValuesLUA);
    table.RegisterObjectFunctor("UpdateAvatarList", &LoginClient::UpdateAvatarListLUA);
    table.RegisterObjectFunctor("PopLoadingScreen", &LoginClient::PopLoadingScreenLUA);
    table.RegisterObjectFunctor("CancelLoginRequest", &LoginClient::CancelLoginRequestLUA);
    table.RegisterObjectFunctor("CancelLoadingScreen", &LoginClient::CancelLoadingScreenLUA);
    table.RegisterObjectFunctor("SetLoadingScreenTitle", &LoginClient::SetLoadingScreenTitleLUA);
    clientTable.SetObject("Login", table);
    luaTable = table;
}

// Lets go of what ties this client to the scripts and the GUI; the Lua objects must be released
// before their state is closed. With completion gone, a login still running ends in Complete
// without telling anyone, until RegisterLoginCallback is called again.
void LoginClient::ResetScriptReferences()
{
    dialog.reset();
    matrixFunction.Reset();
    loginFunction.Reset();
    hasLoginFunction = false;
    completion = nullptr;
    luaTable.Reset();
}

// Builds the dialog on first use and returns the same one afterwards. The pointer stays owned by
// this client and is good until ResetScriptReferences; callers must test it for null.
GAF::LoadingScreen* LoginClient::ShowLoadingDialog()
{
    if (dialog)
        return dialog.get();
    // The dialog lives on the GUI's root stack: without a GUI there is none.
    if (!GUI::WindowHandler::PeekInstance())
        return nullptr;
    GAF::GameInitializer* const initializer = hub.GetConfiguration();
    const std::string interfaceDirectory = initializer ? initializer->GetDirectory("Interface") : std::string();
    dialog = std::make_unique<GAF::LoadingScreen>();
    dialog->Load((std::filesystem::path(interfaceDirectory) / "Meridel" / "LoadingDialog.ui").string(),
                 "Popup_MRLLoadingDialog_Modal_Window");
    // The root below keeps the input focus while the login runs.
    dialog->GetDialog().SetTakesFocusWhenPushed(false);
    return dialog.get();
}

// The text is remembered even when no dialog can be shown. Calling this creates the dialog if
// there is none yet.
void LoginClient::SetDialogTitle(const std::string& text)
{
    dialogTitle = text;
    if (GAF::LoadingScreen* const screen = ShowLoadingDialog())
        screen->SetTitle(text);
}

void LoginClient::SetDialogText(const std::string& text)
{
    dialogText = text;
    if (GAF::LoadingScreen* const screen = ShowLoadingDialog())
        screen->SetText(text);
}

namespace {

// True only when the loading dialog is the topmost root window. The script-driven calls test this
// so that they don't act on a dialog that is covered by another window or already gone from the
// stack.
bool IsTopRoot(GAF::LoadingScreen* screen)
{
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    return screen && gui && gui->GetRootHandler().GetTop() == &screen->GetDialog();
}

} // namespace

// Has three outcomes: no connection possible, which fails at once; a connection still being made,
// which leaves the credentials with the hub; or a request sent now. The dialog is started before
// the outcome is known, and a registered callback stops it again when the login fails.
void LoginClient::Authentication(const std::string& login, const std::string& password, const std::string& extra)
{
    // Undoes an earlier CancelLoginRequest; while the flag is set, the replies, errors and
    // timeouts of a login are ignored.
    cancelled = false;
    const bool reachable = hub.IsConnected() || hub.Connect();
    if (GAF::LoadingScreen* const screen = ShowLoadingDialog())
        screen->Start("LoginRequest");
    SetDialogTitle(gettext("Connecting"));
    SetDialogText(gettext("Please wait..."));
    if (!reachable) {
        // No connection is being made: nothing would ever take the login up.
        SYS_LOG_WARN(GetLogger(), "LoginClient", "Authentication: no connection to the server can be made");
        // Needed for the failure to be heard: LoginFailed ends in Complete, which returns at once
        // in phase None.
        phase = Phase::Awaiting;
        LoginFailed(kStatusNotConnected);
        return;
    }
    if (!hub.IsConnectionUp()) {
        hub.DeferLogin(login, password, extra);
        phase = Phase::Deferred;
        return;
    }
    const SYS::FileVersion version = SYS::FileVersion::OfProgram();
    // Set before the request goes out, so that both an immediate answer and the failure below find
    // a login to end.
    phase = Phase::Awaiting;
    // Packed major low, minor high: the first half on the wire is the major.
    loginCorrelator = Login(login, password, extra, version.major, version.minor);
    // Correlator 0 means that nothing was sent, so neither a reply nor a timeout would end this
    // login.
    if (loginCorrelator == 0)
        LoginFailed(kStatusNotConnected);
}

// The server answers the login with a challenge instead of a result. The login request is thereby
// settled and its correlator cleared, but the phase stays Awaiting until ReplyMatrixValues sends
// the answer under a new correlator.
void LoginClient::HandleMatrixInfo(unsigned int, const std::string& matrixId_, const std::string& matrix)
{
    loginCorrelator = 0;
    matrixId = matrixId_;
    CallLuaFunction(matrixFunction, OFW_LUA_SITE("Login", "MatrixCallback", nullptr), matrix);
}

void LoginClient::HandleAuthentication(const MESSAGE::LoginService::LoginInfos& reply)
{
    if (cancelled)
        return;
    // A login that already ended (timed out, dropped) takes no late reply:
    // it would end a second time.
    if (phase != Phase::Awaiting) {
        SYS_LOG_WARN(GetLogger(), "LoginClient", "Authentication reply without a login waiting for it");
        return;
    }
    hub.SetLoginInProgress(true);
    loginCorrelator = 0;
    SetDialogTitle(gettext("Loading"));
    SetDialogText(gettext("Please wait..."));
    RestartDynamicContent();
    // Differences are only logged; the login goes on whatever the versions are.
    CheckVersions(reply.serviceVersions);

    // Each request is filed under its own correlator, so answers may come in any order. The first
    // one that can't be sent stops the loop, since the whole login fails with it.
    pendingCharacteristics.clear();
    bool allSent = true;
    AvatarClient& avatarClient = hub.GetAvatarClient();
    for (const auto& entry : reply.avatars) {
        const unsigned int correlator = avatarClient.RequestCharacteristics(entry.first);
        if (correlator == 0) {
            allSent = false;
            break;
        }
        pendingCharacteristics[correlator] = PendingCharacteristicsRequest{entry.first, 0};
    }
    // Kept in members because Complete usually runs later, from AvatarCharacteristicsReceived,
    // when the reply itself is no longer at hand.
    avatars = reply.avatars;
    serverDate = reply.serverDate;
    connectionTicket = reply.connectionTicket;
    onlineTime = reply.onlineTime;
    offlineTime = reply.offlineTime;
    antiTiredness = reply.antiTirednessEnabled;
    versions = reply.serviceVersions;
    status = 0;
    // Forgets the avatar of an earlier session; otherwise RequestSelectAvatar would take the same
    // avatar for one already being selected and send nothing.
    selectingAvatar = 0;
    phase = Phase::Characteristics;
    if (!allSent) {
        // The avatar service is out of reach: its answers would never come.
        EndLogin(kStatusNotConnected);
        return;
    }
    // An account without avatars has no answers to wait for, so nothing else would complete its
    // login.
    if (pendingCharacteristics.empty())
        Complete(status, avatars, serverDate, onlineTime, offlineTime, antiTiredness, versions);
}

void LoginClient::RestartDynamicContent()
{
    if (LSD::DynamicContentManager* const manager = LSD::DynamicContentManager::GetInstance())
        manager->Restart();
}

// Compares in one direction only: a service that this client knows but the server doesn't list
// goes unmentioned.
void LoginClient::CheckVersions(const VersionMap& serverVersions) const
{
    for (const auto& [destination, serverVersion] : serverVersions) {
        const auto own = MESSAGE::ClientServiceVersions.find(destination);
        if (own == MESSAGE::ClientServiceVersions.end()) {
            SYS_LOG_ERROR(GetLogger(), "LoginClient", "Version client not found [Dest %s][Server %u]",
                          destination.c_str(), serverVersion);
        } else if (own->second != serverVersion) {
            SYS_LOG_ERROR(GetLogger(), "LoginClient", "Version mismatched [Dest %s][Server %u][Client %u]",
                          destination.c_str(), serverVersion, own->second);
        }
    }
}

// Puts the client in the Characteristics phase whatever it was in before, so the answer that
// empties the list calls Complete with the values stored from the last login reply.
void LoginClient::AddPendingCharacteristics(unsigned int correlator, std::uint32_t avatarId)
{
    pendingCharacteristics[correlator] = PendingCharacteristicsRequest{avatarId, 0};
    phase = Phase::Characteristics;
}

void LoginClient::AvatarCharacteristicsReceived(unsigned int correlator)
{
    // The erase also serves as the test: a correlator that isn't in the list belongs to a request
    // made outside the login and is ignored. The phase is checked first, so the list is untouched
    // outside that phase.
    if (phase != Phase::Characteristics || pendingCharacteristics.erase(correlator) == 0)
        return;
    if (pendingCharacteristics.empty())
        Complete(status, avatars, serverDate, onlineTime, offlineTime, antiTiredness, versions);
}

// Asks again under a new correlator, whatever the error code, and carries the count of attempts
// along. The count starts at 0, so a limit of 3 would allow four requests for an avatar. One
// avatar that runs out of attempts ends the login for all of them.
void LoginClient::AvatarCharacteristicsFailed(unsigned int correlator, unsigned int code)
{
    if (phase != Phase::Characteristics)
        return;
    const auto found = pendingCharacteristics.find(correlator);
    if (found == pendingCharacteristics.end())
        return;
    // Copied because the erase on the next line destroys the entry, while the avatar id and the
    // count are still needed for the retry.
    const PendingCharacteristicsRequest request = found->second;
    pendingCharacteristics.erase(found);
    SYS_LOG_WARN(GetLogger(), "LoginClient", "Avatar characteristics request[%u] failed, code[%u]", correlator, code);
    if (request.attempts >= kMaxCharacteristicsRetries) {
        // No answer is coming: the login ends as timed out, not behind a modal dialog for ever.
        EndLogin(kStatusTimeout);
        return;
    }
    const unsigned int retry = hub.GetAvatarClient().RequestCharacteristics(request.avatarId);
    if (retry == 0) {
        EndLogin(kStatusNotConnected);
        return;
    }
    pendingCharacteristics[retry] = PendingCharacteristicsRequest{request.avatarId, request.attempts + 1};
}

// The common end of a login, successful or not. The maps passed in can be this object's own
// members, so clearing avatars or versions in here would empty what the callback is about to
// receive.
void LoginClient::Complete(int completionStatus, const AvatarMap& completionAvatars, std::uint64_t date,
                           std::uint64_t online, std::uint64_t offline, bool antiTirednessFlag,
                           const VersionMap& completionVersions)
{
    if (phase == Phase::None)
        return;
    // Cleared before the callback runs, so that a second attempt to end the same login from within
    // it returns at the check above.
    phase = Phase::None;
    pendingCharacteristics.clear();
    // Whatever ended it: a challenge from now on is nobody's.
    EndLoginExchange();
    if (completion)
        completion(completionStatus, completionAvatars, date, connectionTicket, online, offline, antiTirednessFlag,
                   completionVersions);
}

// On failure the loading screen is stopped; on success it stays up under a new title while the
// game is entered. The script function is called last, and only if one has been registered.
void LoginClient::LoginCallback(int callbackStatus, const AvatarMap& callbackAvatars, std::uint64_t date,
                                const std::string& ticket, std::uint64_t online, std::uint64_t offline,
                                bool antiTirednessFlag, const VersionMap& callbackVersions)
{
    GAF::LoadingScreen* const screen = ShowLoadingDialog();
    if (callbackStatus != 0) {
        if (screen)
            screen->Stop();
    } else {
        SetDialogTitle(gettext("Entering game"));
        RegisterToService("JPX");
    }
    if (!hasLoginFunction || !loginFunction.IsFunction())
        return;
    LuaPlus::LuaState* const state = loginFunction.GetState();
    const LuaPlus::LuaObject table = ConstructLoginInfos(state, callbackStatus, callbackAvatars, false, date, ticket,
                                                         online, offline, antiTirednessFlag, callbackVersions);
    CallLuaFunction(loginFunction, OFW_LUA_SITE("Login", "LoginCallback", nullptr), table);
}

// Builds the table given to the login callback. A failed login yields the status alone, so scripts
// must check it before they touch "loginInfos". Without a Lua state the returned object is
// unassigned.
LuaPlus::LuaObject LoginClient::ConstructLoginInfos(LuaPlus::LuaState* state, int loginStatus,
                                                    const AvatarMap& loginAvatars, bool fakeLogin,
                                                    std::uint64_t date, const std::string& ticket,
                                                    std::uint64_t online, std::uint64_t offline,
                                                    bool antiTirednessFlag, const VersionMap& loginVersions)
{
    LuaPlus::LuaObject result;
    if (!state)
        return result;
    result.AssignNewTable(state);
    result.SetInteger("status", loginStatus);
    if (loginStatus != 0)
        return result;
    LuaPlus::LuaObject infos = result.CreateTable("loginInfos");
    infos.SetInteger("nbAvatars", static_cast<int>(loginAvatars.size()));
    infos.SetNumber("serverDate", static_cast<double>(date));
    infos.SetString("connectionTicket", ticket.c_str());
    // Two of the lists are keyed by avatar id and the third is counted from 1. A single avatar
    // 4000000000 appears as avatarInfoList[4000000000], as avatarsOf[4000000000] holding its ban
    // date, and as avatarsIdsList[1] = 4000000000.
    LuaPlus::LuaObject list = infos.CreateTable("avatarInfoList");
    LuaPlus::LuaObject banDates = infos.CreateTable("avatarsOf");
    LuaPlus::LuaObject ids = infos.CreateTable("avatarsIdsList");
    int index = 1;
    for (const auto& [id, info] : loginAvatars) {
        // Only the lower 32 bits of the stored zone take part in the lookup: 0x100000005 is looked
        // up as 5.
        const std::string zoneName = hub.GetZoneName(static_cast<std::uint32_t>(info.currentZone & 0xFFFFFFFFu));
        list.SetObject(NumberKey(state, id), AvatarTable(state, info, zoneName));
        LuaPlus::LuaObject banDate;
        banDate.AssignNumber(state, static_cast<double>(info.banDate));
        banDates.SetObject(NumberKey(state, id), banDate);
        ids.SetNumber(index++, static_cast<double>(id));
    }
    // A number, not a boolean: 0 counts as true in Lua, so scripts have to compare it with 1.
    infos.SetInteger("fakeLogin", fakeLogin ? 1 : 0);
    infos.SetNumber("onlineTime", static_cast<double>(online));
    infos.SetNumber("offlineTime", static_cast<double>(offline));
    infos.SetBoolean("antiTirednessEnabled", antiTirednessFlag);
    infos.SetNumber("partition", static_cast<double>(GetPartition()));
    LuaPlus::LuaObject versionList = infos.CreateTable("Versions");
    // The counter is shared with the avatar ids above and has to restart, or this list would not
    // begin at 1.
    index = 1;
    for (const auto& [destination, serverVersion] : loginVersions) {
        LuaPlus::LuaObject entry = versionList.CreateTable(index++);
        entry.SetString("serverDestination", destination.c_str());
        entry.SetNumber("serverVersion", static_cast<double>(serverVersion));
        // A service this client has no version for is still listed, with -1 as its client version.
        const auto own = MESSAGE::ClientServiceVersions.find(destination);
        entry.SetNumber("clientVersion",
                        own == MESSAGE::ClientServiceVersions.end() ? -1.0 : static_cast<double>(own->second));
    }
    return result;
}

// The reverse of AvatarTable: the zone name is turned back into its id through the hub. Anything
// but a table gives default values, and Lua errors are reported here instead of reaching the
// caller.
MESSAGE::LoginService::AvatarInformations LoginClient::GetAvatarInfosFromLua(const LuaPlus::LuaObject& table)
{
    MESSAGE::LoginService::AvatarInformations info;
    try {
        if (!table.IsTable())
            return info;
        info.banDate = Integer64Field(table, "banDate");
        info.lastConnectionDate = Integer64Field(table, "lastConnectionDate");
        info.jailDuration = LUA::GetIntegerField(table, "jailDuration", 0);
        info.jailPeriodNumber = LUA::GetIntegerField(table, "jailPeriodNumber", 0);
        info.level = LUA::GetIntegerField(table, "level", 0);
        info.name = LUA::GetStringField(table, "name", std::string());
        info.title = LUA::GetStringField(table, "title", std::string());
        const std::string zone = LUA::GetStringField(table, "currentZone", std::string());
        info.currentZone = static_cast<std::int64_t>(hub.GetZoneId(zone));
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "LoginClient", "GetAvatarInfosFromLua");
        LUA::ReportException(exception);
        // Discards the fields read before the exception, so the caller gets either a full record
        // or a default one.
        info = MESSAGE::LoginService::AvatarInformations();
    }
    return info;
}

// Sorts an answer by the request it belongs to: list update, selection, then login. The notice of
// a second login is tied to no correlator and is handled even after a cancel. The cancelled flag
// is tested only after these, so it silences nothing but the login itself.
void LoginClient::LoginError(unsigned int correlator, unsigned int code)
{
    // Correlator 0 names no request of this client: only a selection being
    // sent is refused that way.
    if (correlator != 0 && correlator == avatarListCorrelator) {
        avatarListCorrelator = 0;
        CallLuaField(luaTable, OFW_LUA_SITE("Login", "ReplyUpdateAvatarList", "ReplyUpdateAvatarList:"), correlator,
                     code);
        return;
    }
    if (code == kCodeLoggedTwice) {
        hub.SetLoginInProgress(false);
        if (LuaPlus::LuaState* const state = hub.GetScriptState()) {
            LuaPlus::LuaObject arbor = state->GetGlobal("Arbor");
            if (arbor.IsTable())
                arbor.SetBoolean("_accountLoggedTwice", true);
        }
        const std::string text = gettext("Your account is logged from another computer.\nYou will be disconnected.");
        PopServerErrorMessage(text, text);
        return;
    }
    // The client may refuse a selection from inside SelectAvatar, before RequestSelectAvatar has a
    // correlator to store. sendingSelection covers that moment, when only correlator 0 is
    // available.
    const bool isSelection = (correlator != 0 && correlator == selectCorrelator) || (correlator == 0 && sendingSelection);
    if (isSelection && code == 0) {
        ConfirmSelection(correlator);
        return;
    }
    if (isSelection) {
        selectCorrelator = 0;
        ReplySelectAvatarErrorCallback(correlator, code);
        // Frees the avatar to be selected again; as long as its id stands here,
        // RequestSelectAvatar treats it as under way.
        selectingAvatar = 0;
        return;
    }
    if (cancelled)
        return;
    if (correlator != 0 && correlator == loginCorrelator)
        LoginFailed(code);
}

// The scripts are told last, so they find the hub logged in and the services registered. The
// blocked list is reset in every case, but the lists are requested only when the selected avatar
// id isn't 0.
void LoginClient::ConfirmSelection(unsigned int correlator)
{
    hub.SetLoggedIn(true);
    hub.OnAvatarSelected();
    for (const char* service : {"AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI", "JPX", "ACH"})
        RegisterToService(service);
    selectCorrelator = 0;
    AvatarClient& avatarClient = hub.GetAvatarClient();
    avatarClient.ResetBlockedList();
    if (selectingAvatar != 0) {
        avatarClient.GetBlockedList(0);
        hub.GetFriendClient().RequestFriendList();
        avatarClient.ResendActivity();
        hub.GetNotificationClient().GetBlackList();
    }
    ReplySelectAvatarCallback(correlator);
}

void LoginClient::ReplySelectAvatarCallback(unsigned int correlator)
{
    CallLuaField(luaTable, OFW_LUA_SITE("Login", "ReplySelectAvatar", "ReplySelectAvatar:"), correlator);
}

void LoginClient::ReplySelectAvatarErrorCallback(unsigned int correlator, unsigned int code)
{
    CallLuaField(luaTable, OFW_LUA_SITE("Login", "ReplySelectAvatarError", "ReplySelectAvatarError:"), correlator,
                 code);
}

// Takes an error code, which StatusOfCode translates; a path that already holds a status calls
// EndLogin.
void LoginClient::LoginFailed(unsigned int code)
{
    EndLogin(StatusOfCode(code));
}

// Ends a login with empty results and puts neutral text back, so that a queue message doesn't
// linger in the dialog. Clearing the correlator afterwards makes late errors and timeouts of that
// request match nothing.
void LoginClient::EndLogin(int endStatus)
{
    SetDialogTitle(gettext("Loading"));
    SetDialogText(gettext("Please wait..."));
    avatars.clear();
    Complete(endStatus, AvatarMap(), 0, 0, 0, false, VersionMap());
    loginCorrelator = 0;
}

// A timed-out login reports its status to the scripts, unless PopServerErrorMessage has stored a
// reason; then that text is put in the dialog instead. A timed-out selection is answered through
// the same script function as a refused one.
void LoginClient::HandleRequestTimeout(unsigned int correlator)
{
    if (cancelled)
        return;
    if (correlator != 0 && correlator == loginCorrelator) {
        status = kStatusTimeout;
        avatars.clear();
        ShowLoadingDialog();
        if (!lastErrorText.empty()) {
            // The player reads why; the scripts hear nothing.
            SetDialogText(lastErrorText);
            phase = Phase::None;
        } else {
            Complete(kStatusTimeout, AvatarMap(), 0, 0, 0, false, VersionMap());
        }
        loginCorrelator = 0;
    }
    if (correlator != 0 && correlator == selectCorrelator) {
        selectCorrelator = 0;
        ReplySelectAvatarErrorCallback(correlator, kStatusTimeout);
        selectingAvatar = 0;
    }
}

// Changes only the dialog. The phase and correlator stay as they are, so the login is still
// waiting and takes its reply when the queue has been passed. Position 3 of 120 with 3725 seconds
// reads "3/120" and "01:02:05".
void LoginClient::HandleOnHold(const MESSAGE::LoginService::OnHoldInfo& info)
{
    SetDialogTitle(gettext("Login queue"));
    SetDialogText(FillQueueText(gettext("The server is full.\n\nPosition in queue: %d/%d\n\nEstimated waiting time: "
                                        "%s\nThank you for your patience."),
                                info.position, info.queueSize, FormatWaitingTime(info.waitingTime)));
}

// The duration is stored before the scripts are called, and also when there is no script state.
// HandleRemovedFromJail does the same with a duration of 0.
void LoginClient::HandlePutIntoJail(unsigned int duration)
{
    hub.GetAvatarClient().SetJailDuration(hub.GetAvatarId(), duration);
    if (LuaPlus::LuaState* const state = hub.GetScriptState())
        CallLuaFunction(state->GetGlobal("NotificationYouHaveBeenPutInJail"),
                        OFW_LUA_SITE("", "NotificationYouHaveBeenPutInJail", "HandlePutIntoJail:"), duration);
}

void LoginClient::HandleRemovedFromJail()
{
    hub.GetAvatarClient().SetJailDuration(hub.GetAvatarId(), 0);
    if (LuaPlus::LuaState* const state = hub.GetScriptState())
        CallLuaFunction(state->GetGlobal("NotificationYouHaveBeenRemovedFromJail"),
                        OFW_LUA_SITE("", "NotificationYouHaveBeenRemovedFromJail", "HandleRemovedFromJail:"));
}

void LoginClient::PopServerErrorMessage(const std::string& storedText, const std::string& shownText)
{
    // Stored before the scripts are looked up, so a later login timeout can show the reason even
    // if the message box could not be opened.
    lastErrorText = storedText;
    hub.SetLoginInProgress(false);
    LuaPlus::LuaState* const state = hub.GetScriptState();
    const LuaPlus::LuaObject meridel = FindLuaTable(state, {"Meridel"});
    if (!meridel.IsTable())
        return;
    CallLuaField(meridel, OFW_LUA_SITE("Meridel", "PopErrorMessage", nullptr), shownText,
                 GetLuaField(meridel, "HandleServerDisconnection"));
}

// A request still open is failed through LoginError, which keeps quiet about a cancelled login. A
// deferred login is left alone, as it has not been sent and is still waiting for a connection.
void LoginClient::HandleConnectionDrop()
{
    if (loginCorrelator != 0) {
        LoginError(loginCorrelator, kStatusConnectionDropped);
        return;
    }
    // The reply is in and the characteristics are awaited, or the matrix
    // answer is: the login would wait for ever.
    if (!cancelled && (phase == Phase::Awaiting || phase == Phase::Characteristics))
        EndLogin(kStatusConnectionDropped);
}

// Asking again for the avatar already chosen sends nothing and returns the correlator of the open
// request, or 0 once that has been answered.
unsigned int LoginClient::RequestSelectAvatar(std::uint32_t avatarId)
{
    if (selectingAvatar != 0 && selectingAvatar == avatarId)
        return selectCorrelator;
    // Set before sending, because ConfirmSelection reads it and can run before SelectAvatar
    // returns.
    selectingAvatar = avatarId;
    sendingSelection = true;
    const unsigned int correlator = SelectAvatar(avatarId);
    sendingSelection = false;
    selectCorrelator = correlator;
    return correlator;
}

void LoginClient::RequestLogout()
{
    Logout();
    hub.SetLoginInProgress(false);
}

// Replaces an earlier callback. Until one is registered, Complete ends a login silently and the
// loading screen isn't stopped by a failure.
void LoginClient::RegisterLoginCallback(const LuaPlus::LuaObject& function)
{
    loginFunction = function;
    hasLoginFunction = true;
    completion = [this](int s, const AvatarMap& a, std::uint64_t d, const std::string& t, std::uint64_t on,
                        std::uint64_t off, bool anti, const VersionMap& v) { LoginCallback(s, a, d, t, on, off, anti, v); };
}

void LoginClient::RegisterMatrixCallback(const LuaPlus::LuaObject& function)
{
    matrixFunction = function;
}

// Must follow HandleMatrixInfo, which supplies the matrix id. The new correlator takes the place
// of the login's, so errors and timeouts of this answer end the login like those of the first
// request.
void LoginClient::ReplyMatrixValues(const std::string& values)
{
    loginCorrelator = ReplyMatrix(matrixId, values);
    // No answer went out, so none will come back: connected, only the
    // encryption can have refused it.
    if (loginCorrelator == 0 && phase == Phase::Awaiting && !cancelled)
        LoginFailed(IsConnected() ? kNotEncrypted : kNotConnected);
}

unsigned int LoginClient::RequestUpdateAvatarList()
{
    const unsigned int correlator = UpdateAvatarList();
    // A request that wasn't sent leaves the stored correlator alone, so the answer to an earlier
    // one is still recognised.
    if (correlator != 0)
        avatarListCorrelator = correlator;
    return correlator;
}

void LoginClient::PopLoadingScreen()
{
    GAF::LoadingScreen* const screen = ShowLoadingDialog();
    if (IsTopRoot(screen))
        screen->Stop();
}

// Tells the scripts nothing: no completion is called. A deferred login was never sent, so dropping
// it is enough and the cancelled flag isn't needed; otherwise the flag stays set until the next
// Authentication.
void LoginClient::CancelLoginRequest()
{
    if (hub.HasDeferredLogin()) {
        hub.DropDeferredLogin();
        phase = Phase::None;
        return;
    }
    cancelled = true;
    RemoveAllRequestTimers();
    // A cancelled login is over: nothing of it reaches the scripts.
    phase = Phase::None;
    pendingCharacteristics.clear();
    EndLoginExchange();
}

// The login is cancelled before the logout, so whatever the logout brings back finds no login left
// to end.
void LoginClient::CancelLoadingScreen()
{
    CancelLoginRequest();
    RequestLogout();
    PopLoadingScreen();
}

// Unlike SetDialogTitle, this neither shows nor remembers the title unless the loading dialog is
// on top.
void LoginClient::SetLoadingScreenTitle(const std::string& title)
{
    GAF::LoadingScreen* const screen = ShowLoadingDialog();
    if (IsTopRoot(screen)) {
        dialogTitle = title;
        screen->SetTitle(title);
    }
}

// Script arguments start at index 2 because these functions are called on the "Login" table, which
// takes index 1. The returned number is the count of results left on the Lua stack.
int LoginClient::AuthenticationLUA(lua_State* L)
{
    const std::string login = LuaPlus::CheckString(L, 2);
    const std::string password = LuaPlus::CheckString(L, 3);
    const std::string extra = LuaPlus::CheckString(L, 4);
    Authentication(login, password, extra);
    return 0;
}

int LoginClient::RequestLogoutLUA(lua_State*)
{
    RequestLogout();
    return 0;
}

int LoginClient::RegisterLoginCallbackLUA(lua_State* L)
{
    RegisterLoginCallback(ArgumentObject(L, 2));
    return 0;
}

int LoginClient::RegisterMatrixCallbackLUA(lua_State* L)
{
    RegisterMatrixCallback(ArgumentObject(L, 2));
    return 0;
}

int LoginClient::ReplyMatrixValuesLUA(lua_State* L)
{
    ReplyMatrixValues(LuaPlus::CheckString(L, 2));
    return 0;
}

int LoginClient::UpdateAvatarListLUA(lua_State* L)
{
    // Scripts get the correlator to match with the one passed to ReplyUpdateAvatarList; 0 tells
    // them that no request went out.
    lua_pushnumber(L, RequestUpdateAvatarList());
    return 1;
}

int LoginClient::PopLoadingScreenLUA(lua_State*)
{
    PopLoadingScreen();
    return 0;
}

int LoginClient::CancelLoginRequestLUA(lua_State*)
{
    CancelLoginRequest();
    return 0;
}

int LoginClient::CancelLoadingScreenLUA(lua_State*)
{
    CancelLoadingScreen();
    return 0;
}

int LoginClient::SetLoadingScreenTitleLUA(lua_State* L)
{
    SetLoadingScreenTitle(LuaPlus::CheckString(L, 2));
    return 0;
}

} // namespace OnlineFramework
