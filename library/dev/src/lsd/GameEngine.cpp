/*
 * Drives a level-based game on top of the framework's engine: it builds the states, the level
 * engine, the cameras and the loading screen, queues the loading work, then computes, draws and
 * presents frames. Initialize has to run before the loading starts, because the queued functions
 * use the level engine made there. In a game state ComputeFrame empties the render lists and fills
 * them again from the current cameraman and camera, and Render draws them. The finished frame is
 * presented at the end of the next ComputeFrame, with frameRendered carrying that fact from one to
 * the other.
 */
#include "library/dev/src/lsd/GameEngine.h"

#include <chrono>
#include <ctime>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/Cameraman.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gaf/Menus.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/MouseDevice.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Profiler.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Random.h"

namespace LSD {

// The address of a reference, so not null; the factory stays the engine's.
Factory* EngineLoaderInformation::GetFactory()
{
    return &engine.GetFactory();
}

const LoaderInformationInterface::DataRoots& EngineLoaderInformation::GetDataRoots() const
{
    return engine.GetInitializer().GetDirectories();
}

const std::string& EngineLoaderInformation::GetUserDirectory() const
{
    return engine.GetInitializer().GetUserPath();
}

LuaPlus::LuaState* EngineLoaderInformation::GetLuaState()
{
    // Fetched at each call instead of being stored, so a loader gets the global state as it is at
    // that moment.
    return LUA::GetGlobalState();
}

Parameters& EngineLoaderInformation::GetParameters()
{
    return engine.GetParameters();
}

const Parameters& EngineLoaderInformation::GetParameters() const
{
    return engine.GetParameters();
}

// commandCustomization and gameComputations are constructed before the customCommands and keywords
// they refer to, because members follow their declaration order. That works only while their
// constructors merely store the references and read nothing through them.
GameEngine::GameEngine(GAF::GameInitializer& initializer, Parameters& parameters)
    : GAF::GameEngine(initializer), parameters(parameters), debug(parameters), loaderInformation(*this),
      commandCustomization(customCommands, commandManager.get()), gameComputations(*this, keywords),
      keywords(loaderInformation), keywordInformation(loaderInformation), gameRender(cameraMovement),
      customCommands(loaderInformation), tasks(std::make_shared<MainThreadTaskQueue>())
{
    cameraMovement.CreateDirector();
    // The path manager joins once Initialize has made it.
    GetElementEngineServices() =
        ElementEngineServices{&renderEngine, &renderEngine, humanDisplayDistance, nullptr, &currentTime};
}

// The level engine goes first, while the render engine, the computations and the command
// customization it was given are still alive as members. The game state was made with a reference
// to it and is deleted later, so its destructor must not reach for the level engine.
GameEngine::~GameEngine()
{
    delete levelEngine;
    levelEngine = nullptr;
    // The services are shared by the whole program, so the pointer is cleared only if it is still
    // this engine's; another engine's entry is left alone.
    if (GetElementEngineServices().motionPaths == motionPaths)
        GetElementEngineServices().motionPaths = nullptr;
    delete motionPaths;
    motionPaths = nullptr;
    if (recorder)
        recorder->EndRecording();
    recorder.reset();
    // Both states were given the loading screen's pointer without owning it, so they let go of it
    // before it is deleted.
    if (gameState)
        gameState->SetLoadingScreen(nullptr);
    if (loadingState)
        loadingState->SetLoadingScreen(nullptr);
    delete loadingScreen;
    loadingScreen = nullptr;
    delete gameState;
    gameState = nullptr;
    menus.reset();
    delete menuState;
    menuState = nullptr;
    delete loadingState;
    loadingState = nullptr;
    // A thread posting later finds the queue closed.
    tasks->Detach();
    // The same ownership test as for the motion paths: the services point into this object's
    // members, which are about to be destroyed.
    if (GetElementEngineServices().renderEngine == &renderEngine)
        GetElementEngineServices() = ElementEngineServices{};
}

GAF::State& GameEngine::GetMenuState()
{
    // A module without a menu state gets the null state, so the reference is valid before
    // Initialize too.
    if (menuState)
        return *menuState;
    return nullState;
}

void GameEngine::CreateComponents()
{
    GAF::GameEngine::CreateComponents();
}

// The steps depend on each other: the level engine precedes the game state that takes a reference
// to it, and the states precede the Lua table, since RegisterStates leaves out a state that is
// still null. Reordering them loses entries or dereferences null.
void GameEngine::Initialize()
{
    Factory& factory = GetFactory();
    SetMenus(factory.CreateMenus());
    loadingState = factory.CreateLoadingState(loaderInformation);

    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    // The factory must deliver a level engine, for it is dereferenced below without a test. The
    // loading, game and menu states may be null and are tested at each use.
    levelEngine = factory.CreateLevelEngine(loaderInformation, &gameComputations, &gameRender, state, &debug.GetDebugMessage(),
                                            &commandCustomization, &renderEngine);
    gameState = factory.CreateGameState(*levelEngine, gameRender, parameters);
    if (!gameState)
        SYS_LOG_ERROR(Logger(), "GameEngine", "The module's factory made no game state");
    menuState = factory.CreateMenuState();
    if (loadingState)
        loadingState->SetEngine(this);

    // Registered once in the engine's life, even if Initialize runs again.
    if (!luaRegistered) {
        RegisterLuaTable();
        luaRegistered = true;
    }
    if (menuState)
        menuState->SetMenus(&GetMenus());

    // A negative size is raised to 0 before the conversion; -1 would otherwise become 4294967295.
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    renderEngine.Initialize(static_cast<uint32_t>(std::max(size.first, 0)),
                            static_cast<uint32_t>(std::max(size.second, 0)));
    cameraMovement.SetTargetHolder(&levelEngine->GetPlayer());

    motionPaths = new MotionPathManager(loaderInformation);
    if (GetElementEngineServices().renderEngine == &renderEngine)
        GetElementEngineServices().motionPaths = motionPaths;
    if (gameState)
        gameState->SetLevelEngine(*levelEngine);

    GAF::LoadingScreen* const screen = new GAF::LoadingScreen;
    screen->Load(SYS::JoinPath(initializer.GetDirectory("Interface"), "LoadingBar.ui"), "LoadingBar");
    if (state) {
        // The scripts' loading-screen hooks, defined before the engine
        // started, stay in the table.
        LuaPlus::LuaObject table = state->GetGlobals()["LoadingScreen"];
        if (!table.IsTable())
            table = state->GetGlobals().CreateTable("LoadingScreen");
        screen->RegisterLuaMethods(table);
    }
    delete loadingScreen;
    SetLoadingScreen(screen);
    // The states only borrow the screen. The engine deletes it, so a new screen has to be handed
    // to both of them again.
    if (gameState)
        gameState->SetLoadingScreen(screen);
    if (loadingState)
        loadingState->SetLoadingScreen(screen);

    if (state)
        levelEngine->CreateLuaObject(state);

    const std::string cameraCommands = SYS::JoinPath(initializer.GetDirectory("Commands"), "CameraCommands.xml");
    // Stays null when there is no CameraCommands.xml, and the director is then initialised with
    // null. The parser ends with this method, so its pointer must not be kept beyond it.
    std::unique_ptr<IPT::CommandParser> parser;
    if (SYS::MultiFileSystem::Instance().Exists(cameraCommands)) {
        parser.reset(new IPT::CommandParser);
        parser->LoadFile(cameraCommands);
        commandCustomization.CustomizeCommands(*parser);
    }
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->Initialize(parser.get());
    if (gameState)
        gameState->CreateDebugCameraman(state, cameraMovement);

    GAF::GameEngine::Initialize();
    // Comes after the director's own Initialize, because it passes the options and the screen size
    // on to the director.
    ReadConfiguration();

    // The time of day seeds the shared generator.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // Milliseconds since local midnight: 13:45:30.250 gives ((13 * 60 + 45) * 60 + 30) * 1000 +
    // 250 = 49530250. A whole day stays below 86.5 million, so the value fits 32 bits.
    SYS::RndSeed(static_cast<uint32_t>(((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 + ms));

    keywords.LoadKeywordDefinitions();
    customCommands.Load();
}

void GameEngine::OnStart()
{
    GAF::GameEngine::OnStart();
    StartLoading();
}

// Hands LoadGlobalData to the loading state as work and AfterLoading as its ending, then makes it
// the next state. Without a loading state nothing is queued and the state does not change. The
// lambdas capture this, so the engine must outlive the loading.
void GameEngine::StartLoading()
{
    if (!loadingState)
        return;
    loadingState->SetLoadingName(loadingName);
    loadingState->AddNativeLoadingFunction([this] { LoadGlobalData(); });
    loadingState->AddNativeEndOfLoadingFunction([this] { AfterLoading(); });
    SetNextState(*loadingState);
}

void GameEngine::LoadGlobalData()
{
    SYS::Log::LoadingTimeProfiler profiler("LoadGlobalData");
    SetMusic("Loading", true);
    // The flag is used up here, so the background follows only a name given through
    // SetInitialLoadingName, and only once. The default "Init" leaves the screen as it is.
    if (loadingNamePending) {
        loadingNamePending = false;
        if (loadingScreen)
            loadingScreen->SetBackgroundAccordingToName(loadingName);
    }
    // firstLevelName must be settled by now: a later change no longer affects this load.
    // ReadConfiguration has had its turn in Initialize.
    levelEngine->InitializeLevelEngine(firstLevelName, initializer.GetDirectories(), LUA::GetGlobalState(),
                                       loadingScreen);
    if (gameState)
        gameState->OnGlobalDataLoaded();
    SYS_LOG_INFO(Logger(), "LoadGlobalData", "Application initialized");
}

// Picks what follows the loading: the menu after a chosen level failed, the game when
// StartInGameState is set, otherwise the menu. The failure is tested first, so it wins over
// StartInGameState.
void GameEngine::AfterLoading()
{
    // A first level the configuration or the command line chose that is not
    // there: the player is told (by the scripts'
    // "OnLevelLoadFailed" when they have one) and gets the menu, not an
    // empty game.
    if (firstLevelChosen && levelEngine && levelEngine->HasLastLoadFailed()) {
        SYS_LOG_WARN(Logger(), "AfterLoading", "The level '%s' could not be loaded: back to the menu",
                     firstLevelName.c_str());
        // The script hook is optional: anything but a function under that name is ignored. It runs
        // before the menu is opened.
        if (LuaPlus::LuaState* const state = LUA::GetGlobalState()) {
            const LuaPlus::LuaObject tell = state->GetGlobals()["OnLevelLoadFailed"];
            if (tell.IsFunction())
                LUA::GuardedCall(tell, firstLevelName);
        }
        OpenFirstMenu();
        return;
    }
    if (parameters.IsTrue(Parameters::StartInGameState)) {
        // Windows opened during the loading are popped until none is left, so that they do not
        // stay over the game.
        if (GUI::WindowHandler* const gui = GUI::WindowHandler::PeekInstance()) {
            GUI::RootHandler& roots = gui->GetRootHandler();
            while (!roots.IsEmpty())
                roots.Pop();
        }
        if (gameState)
            SetNextState(*gameState);
        return;
    }
    OpenFirstMenu();
}

// Within the General section the option beats the file: with FirstLevel set to A and
// parameters.firstLevel to B, B is loaded. With neither, the name stays "Empty" and
// firstLevelChosen stays false, so AfterLoading does not report a failed load to the player.
void GameEngine::ReadConfiguration()
{
    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("General")) {
        if (options.HasKey("FirstLevel")) {
            firstLevelName = options.GetString("FirstLevel", firstLevelName);
            firstLevelChosen = true;
        }
        if (!parameters.firstLevel.empty()) {
            firstLevelName = parameters.firstLevel;
            firstLevelChosen = true;
        }
    }
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->ReadConfiguration(options.GetHandle(), size.first, size.second);
}

Element* GameEngine::FindPointedElement(WLD::AbstractTreeElement* picked)
{
    static const SYS::Symbol canBePointed = SYS::Symbol::FromCString("CanBePointed");
    // The cast gives null for a null pick as well as for a tree element of another type, so
    // callers may pass the picking result on untested.
    Element* const element = dynamic_cast<Element*>(picked);
    if (!element || !element->HasAttribute(canBePointed))
        return nullptr;
    return element;
}

void GameEngine::RunPicking()
{
    if (!parameters.IsTrue(Parameters::EnablePicking))
        return;
    // With the pointer outside, the old picks are dropped; otherwise an element would stay picked
    // after the mouse has left the screen.
    if (!IsPointerInside()) {
        static_cast<Renderer::PickingEngine&>(renderEngine).ClearPickedSet();
        return;
    }
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    // GetInstance needs no null test here, because IsPointerInside has just returned true and does
    // so only with a device manager.
    IPT::MouseDevice& mouse = IPT::DeviceManager::GetInstance()->GetMouse();
    Renderer::PickingRequest request;
    request.screenWidth = static_cast<float>(size.first);
    request.screenHeight = static_cast<float>(size.second);
    request.x = static_cast<float>(mouse.GetX());
    request.y = static_cast<float>(mouse.GetY());
    request.camera = gameRender.GetCurrentCamera();
    request.renderInterface = parameters.IsTrue(Parameters::RenderInterface);
    if (request.camera)
        renderEngine.RenderPicking(request);
}

// Second half of picking, run after RunPicking in the same ComputeFrame: it reads the result and
// hands the element to the picking handler. An outside pointer or an element that cannot be
// pointed sets null, which replaces the previous one.
void GameEngine::RunPointedElement()
{
    if (!parameters.IsTrue(Parameters::EnablePicking))
        return;
    if (!IsPointerInside()) {
        pickingHandler.SetPickedElement(nullptr);
        return;
    }
    auto& picking = static_cast<Renderer::PickingEngine&>(renderEngine);
    picking.ReadPickingResult();
    pickingHandler.SetPickedElement(FindPointedElement(picking.GetPickedElement()));
}

bool GameEngine::IsPointerInside() const
{
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    IPT::DeviceManager* const input = IPT::DeviceManager::GetInstance();
    const IPT::MouseDevice* const mouse = input ? &input->GetMouse() : nullptr;
    // The far edges are exclusive: at a width of 1920, x from 0 to 1919 is inside and 1920 is not.
    // A mouse that has no position yet counts as outside.
    return mouse && mouse->HasPosition() && mouse->GetX() >= 0 && mouse->GetY() >= 0 && mouse->GetX() < size.first &&
           mouse->GetY() < size.second;
}

// Clearing comes first, then the computations that may move things or change the state, then the
// collecting of what is to be drawn. Collecting earlier would fill the lists from outdated camera
// positions.
void GameEngine::ComputeFrame()
{
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr;
    if (cameraman)
        cameraman->GetSeen().clear();
    renderEngine.ResetRenderLists();
    if (levelEngine)
        levelEngine->ComputeDeferredWork();
    // Work posted by other threads runs here, before the framework computes the frame, so its
    // effects are seen in this same frame.
    tasks->Run(kMainThreadTaskBudgetMs);
    GAF::GameEngine::ComputeFrame();
    // Narrower than the test below: cameras are computed for gameState alone, whereas every state
    // that answers IsGameState gets its scene collected.
    if (gameState && currentState == gameState)
        gameState->ComputeCameras();
    if (currentState->IsGameState()) {
        RunPicking();
        const float dt = static_cast<float>(GetDeltaTime());
        renderEngine.Update(dt);
        fader.Update(dt);
        CollectFrameElements();
        RunPointedElement();
    }
    // The frame rendered in the previous iteration.
    if (frameRendered) {
        Present();
        // Without this reset, a frame whose BeginRender fails would present the previous picture a
        // second time.
        frameRendered = false;
    }
}

void GameEngine::Render()
{
    SPM::CameraNode* const camera = gameRender.GetCurrentCamera();
    // Leaving here keeps frameRendered as it was, so the next ComputeFrame has nothing new to
    // present.
    if (!BeginRender())
        return;
    // Until EndRender this makes PrepareFirstFrame return at once; a script that ends a loading
    // during the drawing would otherwise begin a second frame inside this one.
    drawingFrame = true;
    const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
    currentState->RenderScene(size.first, size.second);
    const bool inGame = currentState->IsGameState();
    if (inGame)
        RenderBackground(size.first, size.second);
    if (inGame && camera) {
        RenderLevelScene(*camera);
        // The framework's debug hook: the overlays SetDebugDrawFlag switches on.
        RenderDebug();
        // Under the scene's camera, before the interface covers it.
        debugBatch.Get().Flush();
        renderEngine.ResetRenderLists();
    }
    RenderInterface();
    // After the interface, so that a fade covers the windows as well as the scene.
    if (inGame)
        fader.Render(size.first, size.second);
    EndRender();
    drawingFrame = false;
    frameRendered = true;
}

// Two sources fill the lists: the elements the cameraman sees through the spatial partition, and
// those visible to the render camera. The seen set is kept for RenderLevelScene, which needs it
// for the shadows. Callers clear the set and the lists beforehand, so without a partition an empty
// set is visited.
void GameEngine::CollectFrameElements()
{
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    if (Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr) {
        if (WLD::AbstractSpatialPartitioning* const partition = renderEngine.SceneGraph::GetPartition())
            cameraman->CollectSeen(*partition);
        renderEngine.VisitElements(cameraman->GetSeen());
    }
    if (SPM::CameraNode* const camera = gameRender.GetCurrentCamera())
        renderEngine.CollectVisibleElements(*camera);
}

// Shadows, scene and post-processes, in this order. Render and PrepareFirstFrame share it, so the
// warm-up goes through the same passes as a real frame; a new pass added here is warmed up too.
void GameEngine::RenderLevelScene(SPM::CameraNode& camera)
{
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    if (Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr)
        renderEngine.RenderShadows(camera, cameraman->GetSeen());
    renderEngine.RenderScene(camera, renderEngine.GetCurrentEnvironment());
    renderEngine.RenderPostProcesses(camera);
}

void GameEngine::PrepareFirstFrame()
{
    // Drawn once and never shown while the loading screen still stands: the
    // driver uploads the level's textures and buffers and builds the shader
    // code of its states here, which the game's first frame would otherwise
    // pay for (tens of milliseconds through Mesa).
    SPM::CameraNode* const camera = gameRender.GetCurrentCamera();
    // Needs a camera and a loaded level, and must not run inside Render.
    if (!camera || drawingFrame || !levelEngine || !levelEngine->GetCurrentLevel())
        return;
    // The loading's last frame goes to the window first: the warm-up draws
    // over the back buffer.
    if (frameRendered) {
        Present();
        frameRendered = false;
    }
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    if (Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr)
        cameraman->GetSeen().clear();
    renderEngine.ResetRenderLists();
    CollectFrameElements();
    // frameRendered is deliberately not set after this drawing, and that is what keeps the warm-up
    // picture from being presented by the next ComputeFrame.
    if (BeginRender()) {
        RenderLevelScene(*camera);
        renderEngine.ResetRenderLists();
        // The qualified call passes by this class's override, so the interface is drawn whatever
        // the current state and the RenderInterface parameter say.
        GAF::GameEngine::RenderInterface();
        EndRender();
    }
    // Reached even when BeginRender fails: CollectFrameElements has filled both the lists and the
    // seen set, and neither may be carried into the next frame.
    renderEngine.ResetRenderLists();
    if (Camera::Cameraman* const cameraman = director ? director->GetCurrentCameraman() : nullptr)
        cameraman->GetSeen().clear();
}

void GameEngine::RenderBackground(int32_t width, int32_t height)
{
    // The GUI may have released it since.
    if (!backgroundTexture || !GUI::Texture::IsLive(backgroundTexture))
        return;
    // With depth test and writing off, the picture is not hidden by anything and does not hide the
    // level drawn after it.
    const DPY::Helper::DepthTestStackChange depthTest(false);
    const DPY::Helper::DepthWriteStackChange depthWrite(false);
    backgroundTexture->Render(0, 0, width, height, 0xFFFFFFFFu);
    // Flushed while the two depth changes are still in scope; a quad left in the queue would be
    // drawn later under other depth settings.
    if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
        quads->FlushRender();
}

void GameEngine::RenderInterface()
{
    // The parameter hides the interface only in a game state. Menus and the loading screen are
    // drawn regardless.
    if (!currentState->IsGameState() || parameters.IsTrue(Parameters::RenderInterface))
        GAF::GameEngine::RenderInterface();
}

void GameEngine::RenderDebug()
{
    renderEngine.DrawDebug();
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->DrawDebug();
    if (motionPaths)
        motionPaths->DebugDraw();
    if (Level* const level = levelEngine ? levelEngine->GetCurrentLevel() : nullptr)
        level->DebugDraw();
}

void GameEngine::Present()
{
    GAF::GameEngine::Present();
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer()) {
        const DPY::AbstractRenderer::FrameSignature signature = renderer->GetPresentedFrameSignature();
        debug.GetFrameTimes().OnPresented(signature.shown, signature.presents != 0);
    }
    // Told after the framework's Present, for each presented frame, including the last loading
    // frame that PrepareFirstFrame sends out.
    if (recorder)
        recorder->NotifyEndOfFrame(GetDeltaTime());
}

// Each reader here has its release in DeleteCommonCommands, where the framework's part comes last
// instead of first. A new reader needs an entry in both.
void GameEngine::CreateCommonCommands(IPT::CommandParser& parser)
{
    GAF::GameEngine::CreateCommonCommands(parser);
    if (gameState)
        gameState->ReadCommands(parser);
    pauseState.ReadCommands(parser);
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->BindCommands(&parser);
}

void GameEngine::DeleteCommonCommands()
{
    if (gameState)
        gameState->ReleaseCommands();
    pauseState.ReleaseCommands();
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->ReleaseCommandCategories();
    GAF::GameEngine::DeleteCommonCommands();
}

void GameEngine::ReloadSounds()
{
    // The reload retires every emitter: the ambient sources are stopped
    // first and started again on the new configuration.
    if (levelEngine)
        levelEngine->DeactivateAmbientSounds();
    GAF::GameEngine::ReloadSounds();
    if (levelEngine)
        levelEngine->ActivateAmbientSounds();
}

void GameEngine::ReloadCommands()
{
    GAF::GameEngine::ReloadCommands();
    if (Level* const level = levelEngine ? levelEngine->GetCurrentLevel() : nullptr)
        level->ReloadCommandSets();
}

void GameEngine::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::LuaObject states = table.CreateTable("States");
    RegisterStates(states);
    RegisterLevelGameFunctions(table);
}

void GameEngine::RegisterStates(LuaPlus::LuaObject& states)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    // A null state gets no entry, so scripts find nil under its name.
    const auto add = [&](GAF::State* s, const char* name) {
        if (!s)
            return;
        // The Lua table has to be created before GetLuaObject is asked for it on the next line.
        s->CreateLuaTable(state);
        states.SetObject(name, s->GetLuaObject());
    };
    add(&pauseState, "Pause");
    add(loadingState, "Loading");
    add(menuState, "Menu");
    add(gameState, "Game");
}

void GameEngine::DrawStateOverlay()
{
    if (gameState && currentState == gameState) {
        const std::pair<int32_t, int32_t> size = GetDisplayScreenSize();
        gameState->DrawScreenOverlay(size.first, size.second);
    }
}

void GameEngine::LoadCameraFile(const std::string& name)
{
    // The name comes without its extension: "Intro" loads "Intro.cam".
    if (Camera::CameraDirector* const director = cameraMovement.GetDirector())
        director->LoadCAMFile(name + ".cam");
}

void GameEngine::ResetCameras()
{
    Camera::CameraDirector* const director = cameraMovement.GetDirector();
    if (!director)
        return;
    // The clearing precedes the load, as it could otherwise take away the cameramen that
    // Player.cam brings.
    director->ClearCameramen(false);
    director->LoadCAMFile("Levels/Player.cam");
}

// Does more than set a name: it also queues the loading of the level called that. The switch to
// the loading state is left to the caller. The lambda copies the name, since the caller's string
// may be gone when it runs.
void GameEngine::SetLoadingName(const std::string& name)
{
    if (!loadingState)
        return;
    loadingState->SetLoadingName(name);
    loadingState->AddNativeLoadingFunction([this, name] {
        if (levelEngine)
            levelEngine->LoadLevel(name);
    });
}

// Only stores the name, unlike SetLoadingName, so it must be called before StartLoading reads it.
// "Castle" is kept and marked pending, which makes LoadGlobalData choose the background for it; an
// empty name restores "Init" with nothing pending.
void GameEngine::SetInitialLoadingName(const std::string& name)
{
    if (name.empty()) {
        loadingName = "Init";
        loadingNamePending = false;
        return;
    }
    loadingName = name;
    loadingNamePending = true;
}

} // namespace LSD
