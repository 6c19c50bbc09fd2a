// The functions of the "GameEngine" table: methods bound to the engine.
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gaf/Starter.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/Date.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace GAF {

namespace {

// Null for an empty text, so that Lua gets nil.
const char* TextOrNil(const std::string& text)
{
    // The pointer belongs to the caller's string, so it is good only while that string lives
    // unchanged. Pass a string that outlives the call, never a temporary.
    return text.empty() ? nullptr : text.c_str();
}

// Needs nothing from the engine. The parameter is there because the registration in
// RegisterEngineLuaFunctions expects a function on a GameEngine, as with the other unnamed engine
// parameters in this file.
double GetAccurateTime(GameEngine&)
{
    return SYS::GetPreciseTime();
}

uint32_t GetDeltaTime(GameEngine& engine)
{
    return engine.GetDeltaTime();
}

uint64_t GetCurrentTime(GameEngine& engine)
{
    return engine.GetCurrentTime();
}

// Gives the product folder under the user's home, which stays the same when the data is kept
// beside the executable. GetAppDataPath follows that move and GetUserPath does not.
std::string GetUserPath(GameEngine& engine)
{
    return engine.GetInitializer().GetProductHomePath();
}

// Gives the folder chosen by InitializeUserPath: either the product folder that GetUserPath
// reports or the "AppData" folder beside the executable. The two script functions therefore agree
// for some installations and differ for others.
std::string GetAppDataPath(GameEngine& engine)
{
    return engine.GetInitializer().GetUserPath();
}

// An unset address reaches the script as nil rather than as an empty string, so a script can test
// it with a plain "if". The other address getters below follow the same rule.
const char* GetBaseUrl(GameEngine& engine)
{
    return TextOrNil(engine.GetInitializer().GetServerConfig().GetBaseUrl());
}

const char* GetAdvertBaseUrl(GameEngine& engine)
{
    return TextOrNil(engine.GetInitializer().GetServerConfig().GetAdvertBaseUrl());
}

const char* GetUpdateUrl(GameEngine& engine)
{
    return TextOrNil(engine.GetInitializer().GetServerConfig().GetUpdateUrl());
}

const char* GetCasUrl(GameEngine& engine)
{
    return TextOrNil(engine.GetInitializer().GetServerConfig().GetCasUrl());
}

// Takes the Lua state itself because the result is either a string or nil. Script arguments start
// at stack index 2 in the functions of this kind, and the returned int is the number of results
// pushed.
int GetDownloadBaseUrl(GameEngine& engine, lua_State* L)
{
    const std::string key = LuaPlus::CheckString(L, 2);
    const std::string url = engine.GetInitializer().GetServerConfig().GetDownloadUrl(key);
    // An empty address means that the key gave no download address, and it becomes nil. Otherwise
    // the text is pushed with its length, and Lua makes its own copy, so the local string may go
    // out of scope.
    if (url.empty())
        lua_pushnil(L);
    else
        lua_pushlstring(L, url.data(), url.size());
    return 1;
}

void SwitchBugReport(GameEngine& engine)
{
    engine.GetCurrentState().SwitchBugReport();
}

// Both arguments are optional and independent. Without a directory the engine's screenshot
// directory is used, and without a name the overload that takes just a directory is called. With
// no directory and the name "a", the call becomes TakeScreenshot(engine directory, "a"). The
// script gets back the path that the engine returns.
int TakeScreenshot(GameEngine& engine, lua_State* L)
{
    const char* const directoryArgument = LuaPlus::OptString(L, 2, nullptr);
    const char* const name = LuaPlus::OptString(L, 3, nullptr);
    const std::string directory = directoryArgument ? std::string(directoryArgument) : engine.GetScreenshotDirectory();
    const std::string path = name ? engine.TakeScreenshot(directory, name) : engine.TakeScreenshot(directory);
    lua_pushlstring(L, path.data(), path.size());
    return 1;
}

void ReloadCommands(GameEngine& engine)
{
    engine.ReloadCommands();
}

// Only web addresses: a script must not get files or programs opened.
void LaunchWebBrowser(GameEngine&, std::string address)
{
    // This test must stay ahead of OpenWithShell, since the shell would also open local files and
    // programs. A refused address is logged and the script sees no error.
    if (!SYS::IsWebAddress(address)) {
        SYS_LOG_WARN(logger, "GameEngine", "LaunchWebBrowser opens http and https addresses only");
        return;
    }
    // The game window is minimized only after the shell has accepted the address. If opening
    // fails, the player stays in the game instead of facing an empty desktop.
    if (!SYS::OpenWithShell(address))
        return;
    // There may be no game window, and an external one is left as it is.
    SYS::Window* const window = SYS::Window::GetGameWindow();
    if (window && !window->IsExternal())
        window->Minimize();
}

// Reports the size of the client area, without the window's frame. The zeros set first are the
// answer when there is no window, so a script that divides by the result must check for 0 by 0.
SPM::V2d GetCurrentResolution(GameEngine&)
{
    int width = 0;
    int height = 0;
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        window->GetClientSize(width, height);
    return SPM::V2d(static_cast<float>(width), static_cast<float>(height));
}

void ReloadSounds(GameEngine& engine)
{
    engine.ReloadSounds();
}

// Plays under the engine's sound source name, the same group that StopSounds and StopNamedSounds
// act on, so the three must keep using one name. A request made without a sound manager, or with
// an empty name, is dropped silently.
void PlaySound(GameEngine& engine, std::string name)
{
    SND::SoundManager* const sound = SND::SoundManager::PeekInstance();
    if (sound && !name.empty())
        sound->PlayOnGroup(engine.GetSoundSourceName(), name);
}

void StopSounds(GameEngine& engine)
{
    if (SND::SoundManager* const sound = SND::SoundManager::PeekInstance())
        sound->StopGroup(engine.GetSoundSourceName());
}

void StopNamedSounds(GameEngine& engine, std::string name)
{
    if (SND::SoundManager* const sound = SND::SoundManager::PeekInstance())
        sound->StopSoundOnGroup(engine.GetSoundSourceName(), name);
}

// Differs from PresetMusic just in the flag passed to SetMusic: true here, false there.
void PlayMusic(GameEngine& engine, std::string name)
{
    engine.SetMusic(name, true);
}

void StopMusic(GameEngine& engine)
{
    engine.StopMusic();
}

void PresetMusic(GameEngine& engine, std::string name)
{
    engine.SetMusic(name, false);
}

// Acts on the emitter of the music already set and does nothing when there is none. It names no
// piece, so the music has to be chosen through PlayMusic or PresetMusic beforehand.
void UnpauseMusic(GameEngine& engine)
{
    if (SND::Emitter* const emitter = engine.GetMusicEmitter())
        emitter->Play();
}

void PauseMusic(GameEngine& engine)
{
    if (SND::Emitter* const emitter = engine.GetMusicEmitter())
        emitter->Pause();
}

// Builds a new table on each call and lets the emitter put its methods in it, so fields that a
// script adds to one result are not found in the next. Without an emitter the object is returned
// with no table assigned, and scripts must test for that.
LuaPlus::LuaObject GetMusicSource(GameEngine& engine)
{
    LuaPlus::LuaObject table;
    if (SND::Emitter* const emitter = engine.GetMusicEmitter()) {
        table.AssignNewTable(LUA::GetGlobalState());
        emitter->RegisterLuaMethods(table);
    }
    return table;
}

int AddMessage(GameEngine&, lua_State* L)
{
    LuaPlus::CheckString(L, 2);
    return 0;
}

// A value that carries no state is ignored: the engine needs a state to switch to.
void SetNextState(GameEngine& engine, LuaPlus::LuaObject value)
{
    if (State* const state = LUA::GetObjectFromTable<State>(value))
        engine.SetNextState(*state);
}

LuaPlus::LuaObject GetCurrentState(GameEngine& engine)
{
    return engine.GetCurrentState().GetLuaObject();
}

// The frame is rendered inside the script's call, and the script goes on when RenderFrame has
// returned.
void ForceRender(GameEngine& engine)
{
    engine.RenderFrame();
}

bool IsInPause(GameEngine& engine)
{
    return engine.GetCurrentState().IsInPause();
}

// Toggles the pause by asking the current state: if it is in pause its modal is closed, otherwise
// the pause state is pushed over it. An engine without a pause state ignores the call.
void SwitchPause(GameEngine& engine)
{
    State* const pause = engine.GetPauseState();
    if (!pause)
        return;
    if (engine.GetCurrentState().IsInPause())
        engine.GetCurrentState().CloseModal();
    else
        engine.PushModalState(*pause);
}

// Unlike SwitchPause, this pushes without asking IsInPause first. A script that may already be in
// pause should ask before calling.
void Pause(GameEngine& engine)
{
    if (State* const pause = engine.GetPauseState())
        engine.PushModalState(*pause);
}

void Unpause(GameEngine& engine)
{
    if (engine.GetPauseState())
        engine.GetCurrentState().CloseModal();
}

// Tells whether a module of that name can be started, by looking for its factory. SetExitTarget
// does not make this check here, so a script should ask first.
bool CanExitTo(GameEngine&, std::string name)
{
    return Starter::Instance().HasInitializerFactory(name);
}

void SetExitTarget(GameEngine& engine, std::string name)
{
    engine.SetExitTarget(name);
}

// Hands the stored target to the starter as the next module. SetExitTarget has to come first,
// since this function takes no name and uses whatever target the engine holds at that moment.
void SetMustExit(GameEngine& engine)
{
    Starter::Instance().SetNextInitializer(engine.GetExitTarget());
}

// Returns the text of the root element, or nil when the document is null, has no root or raises a
// standard exception while loading.
int InterpretXMLWithExternalStyleSheet(GameEngine&, lua_State* L)
{
    const std::string xmlPath = SYS::MakePath(LuaPlus::CheckString(L, 2));
    const std::string styleSheetPath = SYS::MakePath(LuaPlus::CheckString(L, 3));
    std::string text;
    // Kept apart from the text because an empty root element is a valid result: it gives the
    // script "", while a failure gives nil.
    bool found = false;
    try {
        std::unique_ptr<XML::Document> document(XML::LoadXmlWithExternalStyleSheet(xmlPath, styleSheetPath));
        if (const XML::Element* const root = document ? document->GetRoot() : nullptr) {
            // Copied out because the document, and the element with it, is destroyed at the end of
            // the try block.
            text = root->GetText();
            found = true;
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "GameEngine", "InterpretXMLWithExternalStyleSheetLUA failed %s %s", xmlPath.c_str(),
                      styleSheetPath.c_str());
    }
    if (found)
        lua_pushlstring(L, text.data(), text.size());
    else
        lua_pushnil(L);
    return 1;
}

LuaPlus::LuaObject GetCommands(GameEngine& engine)
{
    LuaPlus::LuaObject table;
    if (IPT::CommandCategory* const category = engine.GetCommonCategory()) {
        table.AssignNewTable(LUA::GetGlobalState());
        category->RegisterLuaMethods(table);
    }
    return table;
}

int SetWindowTitleSuffix(GameEngine& engine, lua_State* L)
{
    engine.GetInitializer().SetWindowTitleSuffix(LuaPlus::CheckString(L, 2));
    return 0;
}

// The program's version is its build's "major.minor.patch": the first two
// numbers stand for the version resource's most significant word.
int GetGameVersion(GameEngine&, lua_State* L)
{
    const std::string version = SYS::GetProductVersion();
    char* end = nullptr;
    // For "3.12.5" this reads 3 and leaves end at the first dot; the next strtol starts after the
    // dot, reads 12 and stops at the second one. The script gets 3 and 12, and the last number is
    // not reported.
    const long major = std::strtol(version.c_str(), &end, 10);
    // No digit was read, so the script gets no values at all.
    if (end == version.c_str())
        return 0;
    const long minor = *end == '.' ? std::strtol(end + 1, nullptr, 10) : 0;
    const int16_t high = static_cast<int16_t>(major);
    const int16_t low = static_cast<int16_t>(minor);
    // A version such as "0.0.7" counts as no version, and gives no values either.
    if (high == 0 && low == 0)
        return 0;
    lua_pushnumber(L, high);
    lua_pushnumber(L, low);
    return 2;
}

int GetBuildDate(GameEngine&, lua_State* L)
{
    const char* const format = LuaPlus::CheckString(L, 2);
    std::ostringstream out;
    // The format comes straight from the script. The locale takes ownership of the new facet and
    // deletes it, so it must not be deleted here.
    out.imbue(std::locale(out.getloc(), new boost::posix_time::time_facet(format)));
    out << SYS::Date().GetValue();
    if (!out)
        return 0;
    const std::string text = out.str();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// Backs both UpdateMemoryInfos and ResetMemoryInfos, so scripts can still call those names without
// raising an error for calling nil.
void DoNothing(GameEngine&) {}

// An unknown alias gives an empty string and not nil, unlike the address getters above.
std::string GetPath(GameEngine& engine, std::string key)
{
    return engine.GetInitializer().GetDirectory(key);
}

// Ends the loading screen, provided that its dialog is the top one of the root handler. A call
// that comes too early, or while another dialog is on top, does nothing.
void CameraReadyToDisplay(GameEngine& engine)
{
    LoadingScreen* const screen = engine.GetLoadingScreen();
    GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance();
    if (!screen || !gui || gui->GetRootHandler().GetTop() != &screen->GetDialog())
        return;
    // The state does its PostCompute while the loading dialog is still on top, and only then is
    // the screen stopped.
    engine.GetCurrentState().PostCompute();
    screen->Stop();
}

} // namespace

// Fills the script table with the functions above. RegisterObjectDirect takes those with plain
// typed arguments and results; RegisterObjectFunctor takes those that read the Lua stack
// themselves and return a result count. A function that changes from one form to the other must
// change its registration too.
void GameEngine::RegisterEngineLuaFunctions(LuaPlus::LuaObject& table)
{
    // Gives the registrations the object's type and no instance.
    GameEngine* const self = nullptr;
    table.RegisterObjectDirect("GetAccurateTime", self, &GetAccurateTime);
    // The GAF:: prefix is needed where GameEngine has a method of the same name: inside this
    // method the plain name would find the member before the free function.
    table.RegisterObjectDirect("GetDeltaTime", self, &GAF::GetDeltaTime);
    table.RegisterObjectDirect("GetCurrentTime", self, &GAF::GetCurrentTime);
    table.RegisterObjectDirect("GetUserPath", self, &GetUserPath);
    table.RegisterObjectDirect("GetAppDataPath", self, &GetAppDataPath);
    table.RegisterObjectDirect("GetBaseUrl", self, &GetBaseUrl);
    table.RegisterObjectDirect("GetAdvertBaseUrl", self, &GetAdvertBaseUrl);
    table.RegisterObjectDirect("GetUpdateUrl", self, &GetUpdateUrl);
    table.RegisterObjectDirect("GetCasUrl", self, &GetCasUrl);
    table.RegisterObjectFunctor("GetDownloadBaseUrl", self, &GetDownloadBaseUrl);
    table.RegisterObjectDirect("SwitchBugReport", self, &GAF::SwitchBugReport);
    table.RegisterObjectFunctor("TakeScreenshot", self, &GAF::TakeScreenshot);
    table.RegisterObjectDirect("ReloadCommands", self, &GAF::ReloadCommands);
    table.RegisterObjectDirect("LaunchWebBrowser", self, &LaunchWebBrowser);
    table.RegisterObjectDirect("GetCurrentResolution", self, &GetCurrentResolution);
    table.RegisterObjectDirect("ReloadSounds", self, &GAF::ReloadSounds);
    table.RegisterObjectDirect("PlaySound", self, &PlaySound);
    table.RegisterObjectDirect("StopSounds", self, &StopSounds);
    table.RegisterObjectDirect("StopNamedSounds", self, &StopNamedSounds);
    table.RegisterObjectDirect("PlayMusic", self, &PlayMusic);
    table.RegisterObjectDirect("StopMusic", self, &GAF::StopMusic);
    table.RegisterObjectDirect("PresetMusic", self, &PresetMusic);
    table.RegisterObjectDirect("UnpauseMusic", self, &UnpauseMusic);
    table.RegisterObjectDirect("PauseMusic", self, &PauseMusic);
    table.RegisterObjectDirect("GetMusicSource", self, &GetMusicSource);
    table.RegisterObjectFunctor("AddMessage", self, &AddMessage);
    table.RegisterObjectDirect("SetNextState", self, &GAF::SetNextState);
    table.RegisterObjectDirect("GetCurrentState", self, &GAF::GetCurrentState);
    table.RegisterObjectDirect("ForceRender", self, &ForceRender);
    table.RegisterObjectDirect("IsInPause", self, &IsInPause);
    table.RegisterObjectDirect("SwitchPause", self, &SwitchPause);
    table.RegisterObjectDirect("Pause", self, &Pause);
    table.RegisterObjectDirect("Unpause", self, &Unpause);
    table.RegisterObjectDirect("CanExitTo", self, &CanExitTo);
    table.RegisterObjectDirect("SetExitTarget", self, &GAF::SetExitTarget);
    table.RegisterObjectDirect("SetMustExit", self, &SetMustExit);
    table.RegisterObjectFunctor("InterpretXMLWithExternalStyleSheet", self, &InterpretXMLWithExternalStyleSheet);
    table.RegisterObjectDirect("GetCommands", self, &GetCommands);
    table.RegisterObjectFunctor("SetWindowTitleSuffix", self, &SetWindowTitleSuffix);
    table.RegisterObjectFunctor("GetGameVersion", self, &GetGameVersion);
    table.RegisterObjectFunctor("GetBuildDate", self, &GetBuildDate);
    table.RegisterObjectDirect("UpdateMemoryInfos", self, &DoNothing);
    table.RegisterObjectDirect("ResetMemoryInfos", self, &DoNothing);
    table.RegisterObjectDirect("GetPath", self, &GetPath);
    table.RegisterObjectDirect("CameraReadyToDisplay", self, &CameraReadyToDisplay);
}

} // namespace GAF
