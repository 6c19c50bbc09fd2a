/*
 * Drives the game's frame and owns what takes part in it: components, menus, modal states,
 * commands and the main GUI root. Initialize creates the components, publishes the engine to Lua,
 * then initializes the components. Update runs input, GUI and component steps, then either
 * performs a pending state switch or draws through the current state, if a frame is due. State
 * changes are only requested through nextState and take effect inside Update. Music, sound
 * definitions and screenshots are handled here as well.
 */
#include "library/dev/src/gaf/GameEngine.h"

#include <algorithm>
#include <ctime>

#include <boost/container/small_vector.hpp>
#include <boost/format.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/gaf/BugReport.h"
#include "library/dev/src/gaf/CommandServerComponent.h"
#include "library/dev/src/gaf/DownloadComponent.h"
#include "library/dev/src/gaf/FileDownloaderWatcherComponent.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameEngineComponent.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/BaseInitializer.h"
#include "library/dev/src/gaf/RealTimeComponent.h"
#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/gaf/LogWatcherComponent.h"
#include "library/dev/src/gaf/LuaGlobals.h"
#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/Command.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/KeyboardDevice.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/snd/SoundManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/sys/Window.h"

namespace GAF {

namespace {

// Not owned; null until SetCurrent is called.
GameEngine* currentEngine = nullptr;

} // namespace

// The four pointers start on the default command, so they can be read without a null check before
// any category is loaded.
CommonCommands::CommonCommands()
    : checkMemory(&IPT::BinaryCommand::GetDefault()), displayVersion(&IPT::BinaryCommand::GetDefault()),
      reloadCommands(&IPT::BinaryCommand::GetDefault()), reloadAllTextures(&IPT::BinaryCommand::GetDefault())
{
}

CommonCommands::~CommonCommands()
{
    delete commonCategory;
}

// Must follow every change of commonCategory, or the pointers stay on commands looked up in the
// former category. With no category they return to the default command.
void CommonCommands::LookUpCommonCommands()
{
    const auto lookUp = [this](const char* name) {
        return commonCategory ? &commonCategory->GetBinaryCommand(name) : &IPT::BinaryCommand::GetDefault();
    };
    checkMemory = lookUp("CheckMemory");
    displayVersion = lookUp("DisplayVersion");
    reloadCommands = lookUp("ReloadCommands");
    reloadAllTextures = lookUp("ReloadAllTextures");
}

GameEngine* GameEngine::GetCurrent()
{
    return currentEngine;
}

void GameEngine::SetCurrent(GameEngine* engine)
{
    currentEngine = engine;
}

// Both states start as nullState, so the first Update sees no switch to make, and menus starts as
// a NullMenus so that it is never null.
GameEngine::GameEngine(GameInitializer& initializer)
    : initializer(initializer), commandManager(new IPT::CommandManager), currentState(&nullState),
      nextState(&nullState), menus(new NullMenus)
{
    // The display and GUI components hold the layers the engine draws through.
    debugCategory.reset(new IPT::CommandCategory("Debug"));
    // The command is created even if the key below cannot be found, since PreUpdate reads it
    // without a check.
    screenshotCommand = &debugCategory->CreateBinaryCommand("ScreenShot");
    // Print Screen, whatever the modifiers.
    if (IPT::DeviceManager* const input = IPT::DeviceManager::PeekInstance())
        if (IPT::BinaryControl_ABC* const key = input->GetKeyboard().GetBinaryControl("KEY_SYSRQ"))
            if (IPT::BinaryControl_ABC* const pressed = key->GetPressed())
                screenshotCommand->AddControl(*pressed, debugCategory.get(), "ANY");
    LoadSoundConfiguration();
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        gui->RegisterLuaMethods(state);
    if (SND::SoundManager* const sound = SND::SoundManager::PeekInstance())
        sound->RegisterLuaMethods(state);
    mainRoot = new GUI::Root;
    mainRoot->RegisterInLua(state, "Main");
}

GameEngine::~GameEngine()
{
    // The QA screenshot hook points at this engine.
    if (QAL::ApplicationParameters* const parameters = QAL::ApplicationParameters::PeekInstance())
        parameters->SetScreenshotHook(nullptr);
    delete mainRoot;
    mainRoot = nullptr;
    delete commonCategory;
    // Cleared because the CommonCommands destructor deletes the same pointer again.
    commonCategory = nullptr;
    commandManager.reset();
    // Every component is released before the first is deleted, so a Release may still reach
    // another component. This loop walks the live list, so a Release must not add or remove
    // components here.
    for (GameEngineComponent* component : components)
        component->Release();
    // A script may have registered one of its components more than once.
    std::sort(components.begin(), components.end());
    // Leaves each pointer once, so nothing is deleted twice: a list A, B, A is sorted to A, A, B
    // and cut to A, B. Deletion therefore goes by address, not by order of registration.
    components.erase(std::unique(components.begin(), components.end()), components.end());
    for (GameEngineComponent* component : components)
        delete component;
    components.clear();
}

void GameEngine::Update()
{
    const SYS::Window* const window = SYS::Window::GetGameWindow();
    // A window that may not run in the background stops the whole step here, engine time and sound
    // update included. With no window at all the engine keeps running.
    if (window && !window->GetRunInBackground() && !window->IsActiveOrBackground())
        return;
    PreUpdate();
    if (SND::SoundManager* const sound = SND::SoundManager::PeekInstance())
        sound->Update();
    if (nextState != currentState) {
        // Entering a state may itself request another one, so switching goes on until the state
        // reached asks for no other. Nothing is drawn in an update that switched.
        while (nextState != currentState)
            SwitchState();
        // Done only once the switches are over, as a closed modal state is still used by its own
        // LeaveFor during SwitchState.
        ReleaseClosedModalStates();
        return;
    }
    TimedRender();
}

void GameEngine::PreUpdate()
{
    // Time advances first because GuiStep animates with the new delta, and the command categories
    // are updated before anything asks whether a command is activated.
    AdvanceTime();
    // The next song once the stream thread has seen one end.
    if (SND::SoundManager* const sound = SND::SoundManager::PeekInstance())
        sound->GetMusicPlayer().Update();
    if (commonCategory)
        commonCategory->Update();
    debugCategory->Update();
    if (screenshotCommand->IsActivated())
        OnScreenshotCommand();
    GuiStep();
    Compute();
    ComputeFrame();
}

void GameEngine::GuiStep()
{
    // The delta is scaled by a thousandth for the animations: 20 becomes 0.02.
    const float dt = static_cast<float>(GetDeltaTime() * 0.001);
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance()) {
        GUI::RootHandler& roots = gui->GetRootHandler();
        roots.AnimateTop(dt);
        gui->GetCommandCategory().Update();
        roots.Update();
    }
    mainRoot->Animate(dt);
    mainRoot->Update();
    // This is the first of two component walks in a frame; the Compute walk follows in
    // ComputeFrame, after the whole GUI step.
    ForEachComponent([](GameEngineComponent& component) { component.Update(); });
}

// The new state is entered while currentState is still the old one, and the old one is left once
// currentState is the new one. Components hear of leaving a game state before either happens.
void GameEngine::SwitchState()
{
    if (currentState->IsGameState())
        ForEachComponent([](GameEngineComponent& component) { component.OnLeaveGameState(); });
    State* const previous = currentState;
    // Copied because EnterFrom may change nextState; the rest of this switch must still concern
    // the state being entered, and Update's loop then picks up the newer request.
    State* const next = nextState;
    next->EnterFrom(*previous);
    currentState = next;
    previous->LeaveFor(*next);
}

// Draws a frame if at least a period has passed since the last due time. False means that the
// frame was not due or that an idle picture needed no drawing. True also covers a probe that found
// a changed picture and left its drawing to the next frame.
bool GameEngine::TimedRenderAt(int64_t now, uint32_t period)
{
    // Unsigned 32-bit subtraction gives the right distance across a wrap: from 4294967290 to 4 it
    // is 10.
    const uint32_t d = static_cast<uint32_t>(now) - static_cast<uint32_t>(lastRenderTime);
    if (d < period)
        return false;
    const int32_t p = static_cast<int32_t>(period);
    // The lateness is carried over so that the average rate holds. With a period of 20, a frame 25
    // after the last sets lastRenderTime to now - 5, making the next due in 15. After a gap of 100
    // the lateness of 80 is cut to 20, so one frame is due at once instead of a burst of four.
    int32_t c = static_cast<int32_t>(d - period);
    c = std::min(c, p);
    c = std::max(c, -p);
    lastRenderTime = now - static_cast<int64_t>(c);
    // The window's messages and other wakes as counted at the frame's start,
    // before it read the input: one handled later counts for the next frame.
    SYS::LoopHandler& loop = SYS::LoopHandler::Instance();
    const uint64_t messages = loop.GetFrameWakeCount();
    idleFrames.SetIdleRedrawPeriod(loop.GetIdleRedrawPeriod());
    if (!idleFrames.ShouldDraw(static_cast<uint64_t>(now), messages)) {
        // An unchanged menu waits for a message or its next redraw instead of
        // running frames that find nothing to do. A game state keeps its
        // frames (the network, the simulation), and so does loading.
        if (!currentState->IsGameState() && !loop.IsUnlimited())
            loop.IdleUntil(idleFrames.GetNextIdleDrawTime());
        return false;
    }
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    // Without idle pacing nothing compares the pictures: the frames from the
    // next present on are drawn without their digest.
    if (renderer)
        renderer->SetFrameDigest(idleFrames.GetIdleRedrawPeriod() != 0);
    // A picture that should come out as before (an idle redraw, a confirming
    // frame) is first only digested: drawing it costs the GL back end a whole
    // frame for a window that shows it already. One found changed is drawn by
    // the next frame (drawing it again in this one would find the frame's
    // render lists spent), which is due as if this one had not run.
    const bool probe =
        renderer && !drawAfterProbe && idleFrames.ExpectsRepeat(messages) && renderer->BeginProbeFrame();
    // Cleared only after the probe decision has read it, so it holds back a single probe.
    drawAfterProbe = false;
    if (probe) {
        RenderFrame();
        if (!renderer->EndProbeFrame()) {
            // Returning before Drawn leaves idleFrames without a record of this picture. The flag
            // makes the next drawn frame skip the probe; otherwise a picture that keeps changing
            // could be probed again and again without being shown.
            drawAfterProbe = true;
            return true;
        }
    } else {
        // With no message since the last drawn frame nothing but the drawing
        // can change what the window shows: a repeated picture need not reach it.
        if (renderer)
            renderer->SetSkipRepeatedPresent(idleFrames.KeepsTheWindow(messages));
        RenderFrame();
    }
    DPY::AbstractRenderer::FrameSignature signature;
    if (renderer)
        signature = renderer->GetPresentedFrameSignature();
    // An undigested picture counts as unknown: it starts the repeats again.
    idleFrames.Drawn(static_cast<uint64_t>(now), messages, signature.digested ? signature.presents : 0,
                     signature.drawing);
    return true;
}

void GameEngine::TimedRender()
{
    TimedRenderAt(static_cast<int64_t>(SYS::GetPreciseTime()), SYS::LoopHandler::Instance().GetLoopPeriod());
}

// The order of the calls is the order in which ForEachComponent visits the components, the
// engine's own before those of the initializer. The engine owns what is added and deletes it in
// its destructor.
void GameEngine::CreateComponents()
{
    AddComponent(new CommandServerComponent);
    AddComponent(new LogWatcherComponent);
    AddComponent(new DownloadComponent);
    AddComponent(new RealTimeComponent);
    AddComponent(new FileDownloaderWatcherComponent);
    AddComponent(new LuaComponentManagerComponent);
    for (InitializableComponent* component : initializer.GetComponents())
        component->AttachToGameEngine(*this);
}

void GameEngine::RegisterLuaTable()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    // An existing GameEngine table is reused, so what scripts already put in it stays. Without a
    // Lua state, luaTable is left as it was.
    luaTable = globals["GameEngine"];
    if (!luaTable.IsTable())
        luaTable = globals.CreateTable("GameEngine");
    LuaPlus::BindObject(luaTable, this);
    RegisterEngineLuaFunctions(luaTable);
    RegisterWindowLuaTable("window", luaTable);
    RegisterBugReportFunctions(luaTable);
    RegisterLuaMethods(luaTable);
    RegisterLuaGlobals(globals);
}

void GameEngine::Initialize()
{
    CreateComponents();
    if (!luaRegistered) {
        RegisterLuaTable();
        luaRegistered = true;
    }
    // Runs after the Lua table is set up, so components can count on it while initializing.
    ForEachComponent([this](GameEngineComponent& component) { component.Initialize(*this); });
    InstallScreenshotHook(*this);
    // From here on AddComponent initializes a newcomer itself; earlier ones rely on the walk
    // above.
    initialized = true;
    ApplyBackgroundColor();
}

void GameEngine::OnStart()
{
    if (initializer.GetIncrementalCollection())
        SYS::GarbageCollector::EnableIncremental();
}

// Without a General section the renderer keeps its clear colour; with the section but no
// BackgroundColor entry, the text "0 0 0" is used.
void GameEngine::ApplyBackgroundColor()
{
    SYS_Option& options = initializer.GetOptions();
    if (!options.SetSection("General"))
        return;
    const std::string text = options.GetString("BackgroundColor", std::string("0 0 0"));
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->SetClearColor(GetColorByString(text));
}

void GameEngine::ComputeFrame()
{
    ForEachComponent([](GameEngineComponent& component) { component.Compute(); });
    currentState->PostCompute();
}

// A call inside an open frame succeeds without clearing again. The calls are not counted: the
// first EndRender closes the frame, however many times BeginRender was called.
bool GameEngine::BeginRender()
{
    if (renderInProgress)
        return true;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (!renderer)
        return false;
    renderInProgress = renderer->BeginRender();
    if (renderInProgress)
        renderer->Clear(renderer->GetClearColor(), DPY::eClear_Color | DPY::eClear_Depth);
    return renderInProgress;
}

void GameEngine::EndRender()
{
    if (!renderInProgress)
        return;
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->EndRender();
    // Reset even if the renderer has gone in the meantime, so that a later BeginRender can open a
    // new frame.
    renderInProgress = false;
}

void GameEngine::Render()
{
    if (!BeginRender())
        return;
    currentState->RenderScene(0, 0);
    RenderInterface();
    // The frame must be closed before Present, which does nothing while a render is in progress.
    EndRender();
    Present();
}

void GameEngine::RenderFrame()
{
    currentState->PreRender();
    currentState->Render();
    currentState->PostRender();
}

// The order is the state's interface, the main root, then the window handler's roots, which are
// drawn last.
void GameEngine::RenderInterface()
{
    RenderMainRoot();
    if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance())
        gui->RenderRoots();
}

void GameEngine::RenderMainRoot()
{
    RenderStateInterface();
    mainRoot->Render(false);
}

void GameEngine::RenderStateInterface()
{
    currentState->RenderInterface(0, 0);
}

void GameEngine::Present()
{
    if (renderInProgress)
        return;
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->Present(true);
}

void GameEngine::CreateCommonCommands(IPT::CommandParser& parser)
{
    delete commonCategory;
    commonCategory = parser.CreateCategory("COMMON");
    LookUpCommonCommands();
}

void GameEngine::DeleteCommonCommands()
{
    delete commonCategory;
    commonCategory = nullptr;
    LookUpCommonCommands();
}

void GameEngine::PrepareCommandParser(IPT::CommandParser& parser)
{
    parser.SetCommandManager(commandManager.get());
    // An empty script leaves the manager's own script in place.
    if (!parser.GetScript().empty())
        commandManager->SetScript(parser.GetScript());
}

void GameEngine::ReloadCommands()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    IPT::DeviceManager* const input = IPT::DeviceManager::GetInstance();
    input->RegisterInLua(state);
    // Both command managers receive the Lua state before the file is loaded.
    input->GetCommandManager().SetLuaState(state);
    commandManager->SetLuaState(state);
    const std::string path = SYS::JoinPath(initializer.GetDirectory("Commands"), "GameCommands.xml");
    IPT::CommandParser parser;
    PrepareCommandParser(parser);
    parser.LoadFile(path);
    // The former common commands go only after the file has been loaded, so an exception from
    // LoadFile leaves them in use.
    DeleteCommonCommands();
    CreateCommonCommands(parser);
}

// Takes ownership of the component. The same pointer may be added more than once; it is then
// visited once per entry in each walk.
void GameEngine::AddComponent(GameEngineComponent* component)
{
    components.push_back(component);
    if (initialized)
        component->Initialize(*this);
}

// Drops every entry of the component but releases it once and does not delete it: the engine's
// destructor no longer sees it, so its deletion is up to the caller. It leaves the list before
// Release runs, so walks started from there skip it.
void GameEngine::RemoveComponent(GameEngineComponent* component)
{
    components.erase(std::remove(components.begin(), components.end(), component), components.end());
    component->Release();
}

void GameEngine::ForEachComponent(const std::function<void(GameEngineComponent&)>& operation)
{
    // A copy: an operation may add or remove components. On the stack, for
    // the two walks of every frame.
    const boost::container::small_vector<GameEngineComponent*, 32> copy(components.begin(), components.end());
    for (GameEngineComponent* component : copy)
        operation(*component);
}

void GameEngine::PushModalState(State& inner)
{
    // The modal state lies over the current state, not over a pending one. If two are pushed
    // before a switch, both lie over the same state and the second replaces the first in
    // nextState; the first is then released after the switch.
    modalStates.push_back(std::make_unique<ModalGameState>(&inner, currentState));
    nextState = modalStates.back().get();
}

// Keeps the modal states that can be reached from the current or next state through their
// underlying states, and destroys the others. With B over A over a menu, current B keeps both;
// once A is current again, B is destroyed. The search in reached also ends a chain that meets a
// state already visited.
void GameEngine::ReleaseClosedModalStates()
{
    std::vector<State*> reached;
    for (State* state : {currentState, nextState}) {
        while (state && std::find(reached.begin(), reached.end(), state) == reached.end()) {
            reached.push_back(state);
            const ModalGameState* const modal = dynamic_cast<const ModalGameState*>(state);
            state = modal ? modal->GetUnderlyingState() : nullptr;
        }
    }
    const auto closed = [&reached](const std::unique_ptr<ModalGameState>& modal) {
        return std::find(reached.begin(), reached.end(), modal.get()) == reached.end();
    };
    modalStates.erase(std::remove_if(modalStates.begin(), modalStates.end(), closed), modalStates.end());
}

// Takes ownership and destroys the former menus. Null is ignored, so menus always points to an
// object.
void GameEngine::SetMenus(Menus* value)
{
    if (!value)
        return;
    menus.reset(value);
    // The scripts reach the menus through the global table "Menus".
    if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
        LuaPlus::LuaObject globals = state->GetGlobals();
        LuaPlus::LuaObject table = LUA::GetOrCreateTable(globals, "Menus");
        menus->RegisterLuaMethods(table);
    }
}

// Only requests the switch, which Update performs. A first menu is passed on only if the menu
// state is a MenuState; otherwise the name is just logged.
void GameEngine::SetMenuState(const std::string& firstMenu)
{
    State& menuState = GetMenuState();
    if (!firstMenu.empty()) {
        SYS_LOG_WARN(logger, "GameEngine", "Side effect : '%s' set as first Menu.", firstMenu.c_str());
        if (MenuState* const menu = dynamic_cast<MenuState*>(&menuState))
            menu->SetFirstMenu(firstMenu);
    }
    nextState = &menuState;
}

// An empty name acts on the song already loaded: it is stopped, and started again if play is set.
// So a song loaded with play false can be started later with an empty name and play true.
void GameEngine::SetMusic(const std::string& name, bool play)
{
    SYS_LOG_DEBUG(logger, "GameEngine", "Playing Music %s", name.c_str());
    if (name.empty()) {
        if (musicEmitter) {
            musicEmitter->Stop();
            if (play)
                musicEmitter->Play();
        }
        return;
    }
    // The song asked for is already playing without a callback, so it goes on undisturbed,
    // whatever play says.
    if (musicEmitter && musicEmitter->GetSoundName() == name && musicEmitter->IsPlaying() &&
        !musicEmitter->IsPlayingWithCallback())
        return;
    // The old song stops before the new name is looked up, so an unknown name ends in silence with
    // no music emitter.
    StopMusic();
    SND::SoundManager* const sound = SND::SoundManager::PeekInstance();
    if (!sound)
        return;
    SND::AbstractSound* const buffer = sound->GetSoundOrNull(name);
    if (buffer == sound->GetNullSound())
        return;
    musicEmitter = sound->GetEmitter(musicSourceName, true);
    if (!musicEmitter)
        return;
    musicEmitter->SetBuffer(buffer);
    if (play)
        musicEmitter->Play();
}

void GameEngine::StopMusic()
{
    if (musicEmitter)
        musicEmitter->Stop();
    // The emitter belongs to the sound manager, so the pointer is dropped without a delete.
    musicEmitter = nullptr;
}

void GameEngine::ReloadSounds()
{
    // The name is copied before the reload, which destroys the emitter it is read from. SetMusic
    // then looks the song up in the reloaded definitions.
    const std::string playing = musicEmitter ? musicEmitter->GetSoundName() : std::string();
    StopMusic();
    LoadSoundConfiguration();
    if (!playing.empty())
        SetMusic(playing, true);
}

void GameEngine::LoadSoundConfiguration()
{
    SND::SoundManager* const sound = SND::SoundManager::PeekInstance();
    if (!sound)
        return;
    // The reset retires every emitter: the music one among them. The
    // definitions stay; those read again replace theirs.
    musicEmitter = nullptr;
    sound->StopAllNow();
    sound->DestroyEmitters();
    sound->Clear();
    const std::string sounds = SYS::JoinPath(initializer.GetDirectory("Sounds"), "Sounds.xml");
    const std::string musics = SYS::JoinPath(initializer.GetDirectory("Music"), "Musics.xml");
    const std::string externalRoot = initializer.GetDirectory("ExternalRoot");
    // The external root is put in front of the same relative paths and read first: with root ext
    // and sound directory snd, ext/snd/Sounds.xml comes before snd/Sounds.xml.
    if (!externalRoot.empty()) {
        sound->LoadSoundDefinitions(SYS::JoinPath(externalRoot, sounds));
        sound->LoadSoundDefinitions(SYS::JoinPath(externalRoot, musics));
    }
    sound->LoadSoundDefinitions(sounds);
    sound->LoadSoundDefinitions(musics);
}

// An empty result means that no screenshot can be stored, either because no directory is
// configured or because it could not be created; TakeScreenshot then gives up without touching the
// renderer.
std::string GameEngine::GetScreenshotDirectory()
{
    std::string directory = initializer.GetScreenshotDirectory();
    if (directory.empty())
        return directory;
    if (!initializer.GetProduct().empty())
        directory = SYS::JoinPath(directory, initializer.GetProduct());
    if (!SYS::CreateDirectories(directory)) {
        SYS::MessageBoxError("Screenshot Error", "Could not access screenshot directory:\n" + directory);
        return std::string();
    }
    return SYS::MakePath(directory);
}

std::string GameEngine::TakeScreenshot(const std::string& directory)
{
    if (directory.empty())
        return std::string();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string prefix = initializer.GetScreenshotPrefix().empty() ? "screen" : initializer.GetScreenshotPrefix();
    return TakeScreenshot(directory, FormatScreenshotName(prefix, local));
}

// Two digits per field, with tm_year counted from 1900 and tm_mon from 0: prefix screen with year
// 124, month 2, day 5 and time 14:07:09 gives screen240305_1407_09.
std::string GameEngine::FormatScreenshotName(const std::string& prefix, const std::tm& local)
{
    return (boost::format("%1%%|2$02|%|3$02|%|4$02|_%|5$02|%|6$02|_%|7$02|") % prefix % (local.tm_year % 100) %
            (local.tm_mon + 1) % local.tm_mday % local.tm_hour % local.tm_min % local.tm_sec)
        .str();
}

std::string GameEngine::TakeScreenshot(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return std::string();
    SYS::CreateDirectories(directory);
    std::string path = SYS::JoinPath(directory, name);
    // Only a dot after the last slash counts as an extension. For shots.d/screen the search starts
    // at the slash, finds none and adds the extension, while shots.d/a.png stays as it is.
    const std::string::size_type slash = path.find_last_of('/');
    if (path.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
        path += initializer.GetScreenshotExtension().empty() ? ".jpg" : initializer.GetScreenshotExtension();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    // A missing renderer and a failed save both give an empty path, so a non-empty result means
    // that the renderer reported the picture as saved.
    if (!renderer || !renderer->SaveScreenshot(path))
        return std::string();
    SYS_LOG_INFO(logger, "GameEngine", "Saved screenshot %s", path.c_str());
    return path;
}

std::string GameEngine::OnScreenshotCommand()
{
    return TakeScreenshot(GetScreenshotDirectory());
}

} // namespace GAF
