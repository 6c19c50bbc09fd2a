/*
 * Adds to the level engine what the sport modules share: a frame that also pumps the online hub
 * and calls the Lua hook, exit targets, item textures and preloading. The constructor puts the
 * loop time modifier on the engine's own clock, and RegisterLuaMethods later hands that modifier
 * and the session's table to the scripts. An item image name passes the folder check in
 * ItemTexturePath before LoadItemTexture gives the file to the texture handler. SessionInfo is
 * borrowed in short pairs of GetInstance and ReleaseInstance, which must stay matched.
 */
#include "arbor/src/client/GameEngine.h"

#include <algorithm>

#include <lua.hpp>

#include "arbor/src/client/ArborGameEngine.inl"
#include "arbor/src/client/ClientLog.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/corvo/GameEngine.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gaf/TimeModifier.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/snd/SoundManager.h"

namespace Arbor {
namespace Client {

// The sports' engines and the city's.
template class ArborGameEngine<LSD::GameEngine>;
// The member bodies come from the .inl included above, and these instantiations emit them for both
// base engines.
template class ArborGameEngine<Corvo::GameEngine>;

namespace {

// Joins with "/" (an empty side adds no separator) and turns backslashes
// into slashes.
std::string JoinEnginePath(const std::string& left, const std::string& right)
{
    std::string joined = left;
    // Either kind of slash counts as a separator already there, since the backslashes are turned
    // only afterwards: "data\" and "ui" give "data/ui", with no doubled slash.
    if (!joined.empty() && !right.empty() && joined.back() != '/' && joined.back() != '\\')
        joined += '/';
    joined += right;
    std::replace(joined.begin(), joined.end(), '\\', '/');
    return joined;
}

// A "..", or a leading "/": the name would leave the items folder.
bool ClimbsOutOfItems(const std::string& imageName)
{
    std::string name = imageName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name.front() == '/')
        return true;
    // Walks the name one segment at a time, so only a whole segment ".." is refused: "a/../b" is,
    // "a..b" is not.
    std::size_t start = 0;
    while (start <= name.size()) {
        // For the last segment find gives npos, which min cuts to the size. The next start is then
        // size + 1, and the loop ends.
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

int EngineSetScreenToGo(GameEngine&, lua_State* L)
{
    // The value is argument 2, because a colon call from Lua passes the table itself as argument
    // 1.
    SessionInfo::GetInstance()->SetScreenToGo(LuaPlus::CheckIntegral<std::int32_t>(L, 2));
    SessionInfo::ReleaseInstance();
    return 0;
}

int EngineLoadItemTexture(GameEngine& engine, lua_State* L)
{
    // The kit's checks throw: a Lua error raised here would jump over the
    // first name's destructor.
    const std::string textureName = LuaPlus::CheckString(L, 2);
    const std::string imageName = LuaPlus::CheckString(L, 3);
    engine.LoadItemTexture(textureName, imageName);
    return 0;
}

} // namespace

GameEngine::GameEngine(Initializer& initializer)
    : ArborGameEngine<LSD::GameEngine>(initializer), loopTimeModifier(initializer.CreateLoopTimeModifier())
{
    // Takes the clock and aligns the four loop marks on it: the first
    // frame measures no time.
    loopTimeModifier->SetTimeSource(new ClientTime(*this));
    // Has to follow SetTimeSource: marks read from another clock would make the first frame
    // measure the gap between the two.
    loopTimeModifier->Reset();
    SessionInfo* const session = SessionInfo::GetInstance();
    SetInitialLoadingName(session->GetLoadingScreenName());
    SessionInfo::ReleaseInstance();
}

// Defined here because the header only declares AbstractTimeModifier, and unique_ptr needs the
// full type to delete it.
GameEngine::~GameEngine() = default;

void GameEngine::ComputeFrame()
{
    LSD::GameEngine::ComputeFrame();
    // The hub is pumped before the hook, so the hook sees what this frame's update brought in.
    // Without a client there is nothing to pump.
    if (OnlineFramework::OnlineClient* const hub = OnlineFramework::OnlineClient::PeekInstance())
        hub->Update();
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    LuaPlus::LuaObject arbor = state->GetGlobal("Arbor");
    if (!arbor.IsTable())
        return;
    // Read without metamethods: a table's __index never runs as the hook.
    lua_State* const L = state->GetCState();
    // With the table and then the key pushed, the table is at -2. The raw read replaces the key by
    // its value, which leaves two entries to pop once compute has been taken from the top.
    arbor.Push(L);
    lua_pushliteral(L, "Compute");
    lua_rawget(L, -2);
    const LuaPlus::LuaObject compute(state, L, -1);
    lua_pop(L, 2);
    if (!compute.IsFunction())
        return;
    try {
        LuaPlus::LuaFunction<void> call(compute);
        // The table is passed as the argument, so the hook can be written as a method and receive
        // it as self.
        call(arbor);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    ArborGameEngine<LSD::GameEngine>::RegisterLuaMethods(table);
    table.RegisterObjectDirect("SetExitTargetToWindows", this, &GameEngine::SetExitTargetToWindows);
    // CanExitToCity is static, so a lambda without captures takes the engine and ignores it; the
    // plus turns it into a plain function pointer.
    table.RegisterObjectDirect("CanExitToCity", this, +[](GameEngine&) { return GameEngine::CanExitToCity(); });
    table.RegisterObjectDirect("SetExitTargetToCity", this, &GameEngine::SetExitTargetToCity);
    table.RegisterObjectDirect("SetMustExitToCity", this, &GameEngine::SetMustExitToCity);
    table.RegisterObjectFunctor("SetScreenToGo", this, &EngineSetScreenToGo);
    table.RegisterObjectFunctor("LoadItemTexture", this, &EngineLoadItemTexture);
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    SessionInfo* const session = SessionInfo::GetInstance();
    session->CreateLuaTable(state);
    SessionInfo::ReleaseInstance();
    // The table gets a bare pointer, and the engine stays the owner of the modifier.
    GAF::RegisterTimeModifierLuaTable(state, loopTimeModifier.get());
}

void GameEngine::LoadGlobalData()
{
    LSD::GameEngine::LoadGlobalData();
    // The roots "ext" and "ui" give "ext/ui/ExternalResources.ui".
    const std::string path = JoinEnginePath(
        JoinEnginePath(initializer.GetDirectory("ExternalRoot"), initializer.GetDirectory("Interface")),
        "ExternalResources.ui");
    // Without a window handler the pointer stays null, so callers of GetExternalResources must
    // allow for that.
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        externalResources = gui->GetXMLManager().Get(path);
}

std::string GameEngine::ItemTexturePath(const std::string& interfaceDirectory, const std::string& imageName)
{
    // The empty result marks a refusal and cannot be mistaken for a path, since an accepted name
    // ends in ".png": "ui" and "hats/red" give "ui/HTML/Images/Items/hats/red.png".
    if (ClimbsOutOfItems(imageName))
        return std::string();
    return JoinEnginePath(interfaceDirectory, "HTML/Images/Items/" + imageName + ".png");
}

void GameEngine::LoadItemTexture(const std::string& textureName, const std::string& imageName)
{
    const std::string path = ItemTexturePath(initializer.GetDirectory("Interface"), imageName);
    if (path.empty()) {
        SYS_LOG_ERROR(GetLogger(), "LoadItemTexture", "Refused item image name '%s'", imageName.c_str());
        return;
    }
    GUI::TextureHandler::GetInstance()->AddTextureFromFile(textureName, path);
    GUI::TextureHandler::ReleaseInstance();
}

bool GameEngine::CanExitToCity()
{
    return GAF::Starter::Instance().HasInitializerFactory("Quillon");
}

void GameEngine::SetMustExitToCity()
{
    // Sets the exit target as SetExitTargetToCity alone does, then also names the starter's next
    // initializer.
    SetExitTargetToCity();
    GAF::Starter::Instance().SetNextInitializer("Quillon");
}

void GameEngine::PreloadEffectsAndSounds(const char* const* effects, std::size_t effectCount,
                                         const char* const* sounds, std::size_t soundCount)
{
    Renderer::RenderEngine& renderEngine = GetRenderEngine();
    // The answer is dropped on purpose: the call is made because asking for an effect loads it.
    for (std::size_t i = 0; i < effectCount; ++i)
        renderEngine.IsEffectDefined(effects[i]);
    SND::SoundManager* const soundManager = SND::SoundManager::PeekInstance();
    if (!soundManager)
        return;
    // Must come before the loads, so that the cache keeps the sounds until they are first played.
    soundManager->ForceSoundReferences(true);
    for (std::size_t i = 0; i < soundCount; ++i)
        soundManager->LoadSound(sounds[i]);
}

} // namespace Client
} // namespace Arbor
