/*
 * Runs the city's engine on top of the shared client layer and exposes it to the Lua scripts.
 * Initialize runs the client layer's start, publishes the game and menu states as global tables,
 * and then handles a return from a sport, which chooses the first level from the saved session or
 * from the scripts. The session, the ghost manager and the texture handler are shared instances,
 * so a GetInstance is matched by a ReleaseInstance, while PeekInstance results are tested for
 * null. The small free functions adapt Lua calls to engine methods.
 */
#include "arbor/src/quillon/GameEngine.h"

#include <lua.hpp>

#include "arbor/src/client/GameEngine.h"
#include "arbor/src/client/Initializer.h"
#include "arbor/src/client/SessionInfo.h"
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/lsd/DynamicContent.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "arbor/src/quillon/Client.h"
#include "arbor/src/quillon/HUDNotificationManager.h"
#include "arbor/src/quillon/QuillonLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"

namespace Quillon {

namespace {

// These select the branch in BackFromSportInit: 0 starts the level named in the session, 2 asks
// the avatar selection scripts. Another value, such as 1, sets no first level there.
constexpr std::int32_t kNoScreen = 0;
constexpr std::int32_t kAvatarScreen = 2;

std::string ExternalInterfaceDirectory(GAF::GameInitializer& initializer)
{
    return SYS::JoinPath(initializer.GetDirectory("ExternalRoot"), initializer.GetDirectory("Interface"));
}

// A new table with the session's login values.
int EngineGetSessionInfo(GameEngine&, lua_State* L)
{
    // Taken for the length of the call only. The matching release comes after the last read, since
    // the pointer must not be used beyond it.
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    lua_newtable(L);
    lua_pushnumber(L, session->GetAvatarId());
    // lua_setfield pops the value it stores, so the table is back on top after each pair and -2 is
    // right every time.
    lua_setfield(L, -2, "avatarId");
    lua_pushnumber(L, session->GetSessionId());
    lua_setfield(L, -2, "sessionId");
    lua_pushstring(L, session->GetCurrentLogin().c_str());
    lua_setfield(L, -2, "currentLogin");
    lua_pushnumber(L, session->GetScreenToGo());
    lua_setfield(L, -2, "screenToGo");
    lua_pushnumber(L, session->GetAvatarPreviousLevel());
    lua_setfield(L, -2, "avatarPreviousLvl");
    Arbor::Client::SessionInfo::ReleaseInstance();
    return 1;
}

int EngineIsBackFromSport(GameEngine&, lua_State* L)
{
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    lua_pushboolean(L, session->IsBackFromSport());
    Arbor::Client::SessionInfo::ReleaseInstance();
    return 1;
}

int EngineSaveSessionInfo(GameEngine& engine, lua_State* L)
{
    // Slot 1 holds the object the script calls the method on, so the first real argument is at 2.
    engine.SaveSessionInfo(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

int EngineGetTrainingState(GameEngine& engine, lua_State* L)
{
    // The Lua object has no state until RegisterStates has created the training table, so a script
    // asking earlier gets nil.
    LuaPlus::LuaObject table = engine.GetTrainingState().GetLuaObject();
    if (table.GetState())
        table.Push(L);
    else
        lua_pushnil(L);
    return 1;
}

int EngineLoadItemTexture(GameEngine& engine, lua_State* L)
{
    // Both checked before a string is made: a Lua error does not unwind.
    const char* const textureName = luaL_checkstring(L, 2);
    const char* const imageName = luaL_checkstring(L, 3);
    engine.LoadItemTexture(textureName, imageName);
    return 0;
}

template <std::int32_t Hud>
void EngineSetHud(GameEngine& engine)
{
    // The index is a template argument, which gives each overlay its own plain function. The
    // scripts can then call SetCityHUD and its siblings without passing a number.
    engine.SetCurrentHud(Hud);
}

} // namespace

GameEngine::GameEngine(Arbor::Client::Initializer& initializer)
    : Arbor::Client::ArborGameEngine<Corvo::GameEngine>(initializer),
      notifications(std::make_unique<HUDNotificationManager>())
{
    // Takes a reference that is held for the engine's whole life and given back in the destructor.
    // The shorter get and release in RegisterLuaMethods therefore works on an instance that is
    // already held.
    GhostAndReplay::GhostAndReplayManager::GetInstance();
}

GameEngine::~GameEngine()
{
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
    notifications.reset();
    // The hub may not exist at this point, and peeking does not create one.
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance()) {
        hub->DisableNotificationService();
        // Only a behaviour of the city's own type is removed. One installed by other code stays in
        // place.
        if (dynamic_cast<Client*>(hub->GetSpecificBehavior()))
            hub->SetSpecificBehavior(nullptr);
    }
}

void GameEngine::Initialize()
{
    // Must come first, because the lines below read gameState and menuState and the Lua state
    // after the base start has run.
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::Initialize();
    // Gives null if the state is of another type, which SetCurrentHud tolerates by doing nothing.
    cityGameState = dynamic_cast<Quillon::GameEngineGameState*>(gameState);
    RegisterStateTable("GameState", gameState);
    RegisterStateTable("MenuState", menuState);
    // Last, because on a return from a sport it calls script functions, which may rely on the
    // tables registered just above.
    BackFromSportInit();
}

void GameEngine::RegisterStateTable(const char* name, GAF::State* state)
{
    LuaPlus::LuaState* const lua = LUA::GetGlobalState();
    const SYS::Symbol key = SYS::Symbol::FromCString(name);
    // A name is registered once. A second call with the same name, a null state or a missing Lua
    // state leaves the globals untouched, so an existing table is not replaced.
    if (!state || !lua || luaStates.count(key))
        return;
    LuaPlus::LuaObject table = lua->GetGlobals().CreateTable(name);
    state->RegisterLuaMethods(table);
    // The map stores a plain pointer and does not own the state.
    luaStates[key] = state;
}

void GameEngine::CreateCommonCommands(IPT::CommandParser& parser)
{
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::CreateCommonCommands(parser);
    // The training state keeps its command category itself, so it is loaded and released alongside
    // the common commands, in DeleteCommonCommands.
    trainingState.LoadCommands(parser);
}

void GameEngine::DeleteCommonCommands()
{
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::DeleteCommonCommands();
    trainingState.ReleaseCommands();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::RegisterLuaMethods(table);
    table.RegisterObjectDirect("EnterTraining", this, &GameEngine::EnterTraining);
    table.RegisterObjectDirect("LeaveTraining", this, &GameEngine::LeaveTraining);
    table.RegisterObjectFunctor("GetTrainingState", this, &EngineGetTrainingState);
    table.RegisterObjectFunctor("IsBackFromSport", this, &EngineIsBackFromSport);
    // Two script names share one function, so GetBackFromSportInfos and GetSessionInfo return the
    // same fields.
    table.RegisterObjectFunctor("GetBackFromSportInfos", this, &EngineGetSessionInfo);
    table.RegisterObjectFunctor("GetSessionInfo", this, &EngineGetSessionInfo);
    table.RegisterObjectFunctor("SaveSessionInfo", this, &EngineSaveSessionInfo);
    table.RegisterObjectDirect("SetNoHUD", this, &EngineSetHud<GameEngineGameState::kNoHud>);
    table.RegisterObjectDirect("SetCityHUD", this, &EngineSetHud<GameEngineGameState::kCityHud>);
    table.RegisterObjectDirect("SetCreateCharacterHUD", this, &EngineSetHud<GameEngineGameState::kCreateCharacterHud>);
    table.RegisterObjectDirect("SetSelectCharacterHUD", this, &EngineSetHud<GameEngineGameState::kSelectCharacterHud>);
    table.RegisterObjectFunctor("LoadItemTexture", this, &EngineLoadItemTexture);

    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    session->CreateLuaTable(state);
    Arbor::Client::SessionInfo::ReleaseInstance();
    // An existing table is reused so that entries already placed in it survive. A new one is made
    // only when the field is missing or is no table.
    LuaPlus::LuaObject ghosts = table.GetByName("GhostAndReplayManager");
    if (!ghosts.IsTable())
        ghosts = table.CreateTable("GhostAndReplayManager");
    GhostAndReplay::GhostAndReplayManager::GetInstance()->CreateLuaMethods(ghosts);
    GhostAndReplay::GhostAndReplayManager::ReleaseInstance();
    LuaPlus::LuaObject hudNotifications = table.CreateTable("HUDNotificationManager");
    // Passes the table to the manager, which adds its own methods. The constructor has already
    // created the manager, so the pointer is set here.
    notifications->RegisterLua(hudNotifications);
}

void GameEngine::LoadGlobalData()
{
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::LoadGlobalData();
    const std::string path = SYS::JoinPath(ExternalInterfaceDirectory(initializer), "ExternalResources.ui");
    // Without a window handler nothing is loaded and externalResources stays null, so callers of
    // GetExternalResources must allow for that.
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        externalResources = gui->GetXMLManager().Get(path);
}

void GameEngine::RegisterStates(LuaPlus::LuaObject& states)
{
    Arbor::Client::ArborGameEngine<Corvo::GameEngine>::RegisterStates(states);
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
        // The table has to be created before GetLuaObject is read on the next line. Otherwise an
        // object without a Lua state would be stored under "Training".
        trainingState.CreateLuaTable(state);
        states.SetObject("Training", trainingState.GetLuaObject());
    }
}

void GameEngine::InitializeClient()
{
    // The hub owns the behaviour and deletes the one it held.
    Hub().SetSpecificBehavior(new Client);
    // Names Corvo::GameEngine directly rather than the ArborGameEngine layer, unlike most
    // overrides here. The behaviour is set beforehand so that it is in place while these steps
    // run.
    Corvo::GameEngine::InitializeClient();
}

bool GameEngine::ConnectClient()
{
    // The result is kept as well as returned, so that GetLastConnectResult can report it later
    // without a new attempt.
    lastConnectResult = Corvo::GameEngine::ConnectClient();
    return lastConnectResult;
}

void GameEngine::SaveSessionInfo(const LuaPlus::LuaObject& value)
{
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    try {
        if (value.IsTable()) {
            // This flag is what makes BackFromSportInit restore the session. It is set before the
            // table is read, so it stays set even if reading the table raises a Lua error.
            session->SetBackFromSport(true);
            session->SetFromLuaTable(value);
        }
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "GameEngine", "SaveSessionInfoLUA:");
        LUA::ReportException(exception);
    }
    // Outside the try block, so the partition is stored for a value that is no table and after a
    // reported Lua error too. Without a hub the old partition remains.
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance())
        session->SetLoginPartition(static_cast<std::int32_t>(hub->GetLoginClient().GetPartition()));
    Arbor::Client::SessionInfo::ReleaseInstance();
}

void GameEngine::BackFromSportInit()
{
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    // When the flag is not set, all that happens is the reset of the city-to-game record and the
    // reapplying of dynamic properties at the end.
    if (session->IsBackFromSport()) {
        SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "Register back from sport callback");
        // The scripts get their login data first, since the avatar branch below calls into them
        // and they may need it.
        BackFromSportFakeLoginCallback();
        if (hub)
            hub->GetGameServerClient().DisconnectFromGameServer();
        const std::int32_t screen = session->GetScreenToGo();
        SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, going to screen %d", screen);
        if (screen == kNoScreen) {
            SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, NoScreen; BEGIN");
            SetFirstLevelName(session->GetLevelName());
            // Together with the first level name this makes the engine start in the game state.
            // Both branches that choose a level set the pair.
            parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
            SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, NoScreen; END");
        } else {
            SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, Screen BEGIN");
            LuaPlus::LuaState* const state = LUA::GetGlobalState();
            if (screen == kAvatarScreen && state) {
                try {
                    SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, AvatarScreen; BEGIN");
                    // Looks up the global function "require" and calls it like any other. Both
                    // modules are loaded before the SelectCreateAvatar global is read, as the code
                    // expects it to exist by then.
                    LuaPlus::LuaFunction<void> require(state, "require");
                    require("Meridel.CitySelectCreateAvatar");
                    require("Levels.SelectCreateAvatar");
                    LuaPlus::LuaObject selectCreate = state->GetGlobal("SelectCreateAvatar");
                    SYS_LOG_DEBUG(GetLogger(), "BackFromSport",
                                  "We are back from a sport, AvatarScreen; getLvlNameObj fn");
                    LuaPlus::LuaFunction<LuaPlus::LuaObject> getLevel(selectCreate.GetByName("GetLevel"));
                    const LuaPlus::LuaObject level = getLevel();
                    // A result that is neither a string nor a number gives an empty level name
                    // instead of a failed conversion.
                    SetFirstLevelName(level.IsString() || level.IsNumber() ? level.ToString() : std::string());
                    // Set before the last script call. If GoToSelectScreenFromSport raises an
                    // error, the level name and this parameter are kept. If GetLevel raises one,
                    // neither is set.
                    parameters[LSD::Parameters::StartInGameState] = LSD::Parameters::Value::Of(true);
                    SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, AvatarScreen; calling fn");
                    LuaPlus::LuaFunction<void> goToSelect(selectCreate.GetByName("GoToSelectScreenFromSport"));
                    goToSelect();
                    SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, AvatarScreen; END");
                } catch (const LuaPlus::LuaException& exception) {
                    LUA::ReportException(exception);
                }
            }
            SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "We are back from a sport, Screen END");
        }
    }
    Arbor::Client::SessionInfo::ReleaseInstance();
    if (hub)
        hub->GetGameServerClient().GetCityToGameInfo().Reset();
    LSD::DynamicContentManager::ReapplyProperties();
}

void GameEngine::BackFromSportFakeLoginCallback()
{
    SYS_LOG_DEBUG(GetLogger(), "BackFromSport", "-->BackFromSportFakeLoginCallback");
    OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance();
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    // Returns before the session is taken, so there is no reference to release on this path.
    if (!hub || !state)
        return;
    Arbor::Client::SessionInfo* const session = Arbor::Client::SessionInfo::GetInstance();
    try {
        // Builds the login table from the avatars saved in the session, with zero, empty or false
        // for most other arguments. The scripts thereby receive data in the form the login client
        // constructs.
        const LuaPlus::LuaObject infos = hub->GetLoginClient().ConstructLoginInfos(
            state, 0, session->GetAvatars(), true, 0, std::string(), 0, 0, false,
            OnlineFramework::LoginClient::VersionMap());
        LuaPlus::LuaObject save = state->GetGlobal("SaveLoginInfos");
        // The scripts may not define SaveLoginInfos. In that case the table is dropped without an
        // error.
        if (save.IsFunction()) {
            LuaPlus::LuaFunction<void> call(save);
            call(infos.GetByName("loginInfos"));
        }
    } catch (const LuaPlus::LuaException& exception) {
        SYS_LOG_ERROR(GetLogger(), "BackFromSport", "BackFromSportFakeLoginCallback:");
        LUA::ReportException(exception);
    }
    // Reached after a reported Lua error as well, because the handler above does not leave the
    // function.
    Arbor::Client::SessionInfo::ReleaseInstance();
}

void GameEngine::LoadItemTexture(const std::string& textureName, const std::string& imageName)
{
    const std::string path = Arbor::Client::GameEngine::ItemTexturePath(ExternalInterfaceDirectory(initializer), imageName);
    // An empty path is how ItemTexturePath signals a refused image name. Returning here keeps the
    // texture handler from being asked to load it.
    if (path.empty()) {
        SYS_LOG_ERROR(GetLogger(), "LoadItemTexture", "Refused item image name '%s'", imageName.c_str());
        return;
    }
    GUI::TextureHandler::GetInstance()->AddTextureFromFile(textureName, path);
    GUI::TextureHandler::ReleaseInstance();
}

void GameEngine::SetCurrentHud(std::int32_t index)
{
    // Null until Initialize has run, so a script call before that has no effect.
    if (cityGameState)
        cityGameState->SetCurrentHud(index);
}

void GameEngine::EnterTraining()
{
    // Pushes the engine's own member rather than a new object, so the same training state, with
    // its commands and Lua table, is used at each entry.
    PushModalState(trainingState);
}

void GameEngine::LeaveTraining()
{
    // Acts on whichever state is current, so it belongs after EnterTraining, while the training
    // state is on top.
    GetCurrentState().CloseModal();
}

} // namespace Quillon
