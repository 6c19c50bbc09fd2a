/*
 * Drives a level through its whole life: an empty level is made current, filled from disk,
 * computed each frame and finally retired. Three slots hold the levels. ClearLevel shifts them by
 * one under lazyMutex, and LoadLevel then fills the current slot and frees the oldest, so
 * ClearLevel has to run before LoadLevel. PostLoadLevel brings the loaded elements to life, and
 * also runs on a restart. Compute and ComputeDeferredWork then do the running work, the second
 * within small time budgets. The player agent, the followed element and the picked element are
 * plain pointers into a level, so they are dropped before the element or level they point into
 * goes.
 */
#include "library/dev/src/lsd/LevelEngine.h"

#include <filesystem>
#include <memory>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/camera/MovementInterfaces.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/LoadingScreen.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelInitializer.h"
#include "library/dev/src/lsd/LevelXmlLoader.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/PickingHandler.h"
#include "library/dev/src/lsd/RendezVousLua.h"
#include "library/dev/src/lsd/SoundComponents.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaRelease.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Profiler.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace LSD {

namespace {

// The tables "universe.Level" bound to a level (its attributes, at its
// holder base, and its components) stop standing for it before it goes.
void ReleaseLevelBindings(LuaPlus::LuaObject& universe, Level* level)
{
    LuaPlus::LuaState* const state = universe.GetState();
    // The callers pass their level slots unchecked, so an empty slot arrives here as null and is
    // simply skipped.
    if (!state || !level)
        return;
    lua_State* const L = state->GetCState();
    // Level has GAF::DownloadOwner as its first base, so its AttributeHolder part can lie at
    // another address than the level itself. The cast picks the address of the holder part.
    LuaPlus::ReleaseObjectEverywhere(L, static_cast<AttributeHolder*>(level));
    for (const auto& component : level->GetComponents())
        LuaPlus::ReleaseObjectEverywhere(L, component.get());
}

} // namespace

namespace {

std::map<std::string, std::string>& DynamicSublevels()
{
    // Built on the first call and shared by every LevelEngine in the process. That is why a path
    // can be registered for a level before any engine has loaded it.
    static std::map<std::string, std::string> table;
    return table;
}

// Turns a duration into a point on the precise clock, which is the form Level::ApplyGraphicChanges
// expects. The fraction of the clock is cut off first: at 1000.7 ms, a budget of 5 gives a
// deadline of 1005.
uint32_t DeadlineIn(uint32_t milliseconds)
{
    return uint32_t(SYS::GetPreciseTime()) + milliseconds;
}

void StepLoadingTracker()
{
    SYS::GetLoadingTracker()->Step();
}

} // namespace

// Within the initializer list the names mean the parameters, not the members of the same name.
// After the move only the member holds the links, so code added to the body has to use
// this->links.
LevelEngine::LevelEngine(LoaderInformationInterface& engine, GameComputationsInterface* computations,
                         GameRenderInterface* render, GUI::Root* interfaceRoot, LevelEngineLinks links)
    : EltDefManager(engine, computations, render),
      engine(engine),
      computations(computations),
      render(render),
      links(std::move(links)),
      interfaceRoot(interfaceRoot),
      player(&engine.GetParameters())
{
}

// Takes the engine apart from the outside in. Commands, picking, rendering and the player let go
// first, then the downloads and script bindings of all three levels, and only then are the levels
// deleted.
LevelEngine::~LevelEngine()
{
    DeleteCategories();
    if (links.pickingHandler)
        links.pickingHandler->RemoveObserver(&player);
    if (links.renderEngine && interfaceRoot)
        links.renderEngine->RemoveInterfaceRoot(&interfaceRoot->GetContent());
    ReleasePlayerAgent();
    for (Level* level : {previousLevel.get(), levelBeforePrevious.get(), currentLevel.get()}) {
        if (level && GAF::FileDownloader::PeekInstance())
            GAF::FileDownloader::PeekInstance()->CancelOwnerDownloads(level);
    }
    // Needs the levels alive, since it walks the component list of each one. It therefore runs as
    // a loop of its own before the first reset.
    for (Level* level : {previousLevel.get(), levelBeforePrevious.get(), currentLevel.get()})
        ReleaseLevelBindings(luaObject, level);
    previousLevel.reset();
    levelBeforePrevious.reset();
    {
        // AddLazyComputeCallback reads currentLevel under this same lock, so another thread finds
        // either the complete level or none, never one that is half deleted.
        const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
        currentLevel.reset();
        lazyQueue.clear();
    }
    preloadedAgents.clear();
    while (!scriptInitializers.empty())
        scriptInitializers.pop_front();
    CancelAllRendezVous();
}

std::string LevelEngine::GetLevelsPath() const
{
    return engine.GetDataRoot("Levels");
}

// Never returns null: without a factory, or when the factory yields nothing, a plain Level is
// made. The caller owns the result, and ClearLevel puts it straight into a unique_ptr.
Level* LevelEngine::MakeLevel()
{
    Factory* const factory = engine.GetFactory();
    Level* const level = factory ? factory->CreateLevel(&engine, links.customization) : nullptr;
    return level ? level : new Level(&engine, links.customization);
}

// A missing script is normal and passes without a message. The loading tracker advances only when
// a script was really run.
void LevelEngine::RunScriptIfPresent(const std::string& path)
{
    LuaPlus::LuaState* const state = engine.GetLuaState();
    if (!state || !SYS::MultiFileSystem::Instance().Exists(path))
        return;
    LUA::DoFile(state, path);
    StepLoadingTracker();
}

// The order matters. Definitions are read before the level whose elements are built from them, the
// parameters table exists before InitGame.lua runs, and the interface document is fetched before
// level scripts can ask for widgets through LoadInterfaceElement.
void LevelEngine::InitializeLevelEngine(const std::string& levelName, const std::map<std::string, std::string>& paths,
                                        LuaPlus::LuaState* luaState, GAF::LoadingScreen* loadingScreen)
{
    const SYS::LoadingTimeProfiler profiler("LevelEngine initialization");
    SYS_LOG_INFO(Logger(), "LevelEngine", "LSD::LevelEngine::InitializeLevelEngine BEGIN");
    SYS_LOG_INFO(Logger(), "LevelEngine", "LSD::LevelEngine::InitializeLevelEngine Lua scripts loaded");
    if (loadingScreen)
        loadingScreen->SetTextNoUpdate(levelName);

    if (GetDefinitionLoader())
        LoadDefinitions(*GetDefinitionLoader(), *this, SYS::JoinPath(GetLevelsPath(), "Definitions"), true);

    SetSoundListenerOnPlayer(false);
    if (loadingScreen)
        loadingScreen->ForceRender();

    if (luaState) {
        LuaPlus::LuaObject parameters = luaState->GetGlobals().CreateTable("parameters");
        engine.GetParameters().PublishParameters(parameters);
        if (SYS::MultiFileSystem::Instance().Exists("Scripts/InitGame.lua")) {
            const SYS::LoadingTimeProfiler scriptProfiler("InitGame.lua execution");
            SYS_LOG_INFO(Logger(), "LevelEngine", "LSD::LevelEngine::InitializeLevelEngine Run Scripts/InitGame.lua");
            LUA::DoFile(luaState, "Scripts/InitGame.lua");
            StepLoadingTracker();
        }
    }

    const auto interfacePath = paths.find("Interface");
    // A map without an "Interface" entry is accepted, and the file name is then joined to an empty
    // directory. Without links.documents, interfaceElements keeps its value and
    // LoadInterfaceElement reports an error for as long as it is null.
    if (links.documents)
        interfaceElements = links.documents->Get(
            SYS::JoinPath(interfacePath == paths.end() ? std::string() : interfacePath->second, "IngameElements.ui"));
    StepLoadingTracker();
    if (loadingScreen)
        loadingScreen->ForceRender();

    if (!levelName.empty()) {
        // Creates the level that LoadLevel fills. Without it currentLevel would still be null at
        // first start, and LoadLevel would return without doing or reporting anything.
        ClearLevel();
        LoadLevel(levelName);
    }
    PreloadAllAgents(GetLevelsPath());
    if (links.pickingHandler)
        player.RegisterWith(links.pickingHandler);
    SYS_LOG_INFO(Logger(), "LevelEngine", "LSD::LevelEngine::InitializeLevelEngine END");
}

// commandManager must be set before the call, because it is dereferenced for each command. The
// caller owns the category returned.
IPT::CommandCategory* LevelEngine::BuildCategory(const std::string& name, const std::vector<std::string>& commands)
{
    auto* const category = new IPT::CommandCategory(name, commandManager);
    for (const std::string& command : commands)
        commandManager->GetBinaryCommand(command, *category);
    return category;
}

// The pointers are reset after the delete, so a second call does nothing. This happens when
// UnregisterCommands is followed by the destructor.
void LevelEngine::DeleteCategories()
{
    delete engineCategory;
    engineCategory = nullptr;
    delete debugCategory;
    debugCategory = nullptr;
}

// May be called again, with another manager too. The manager is stored first because BuildCategory
// uses it, and each old category is deleted before its successor of the same name is built.
void LevelEngine::RegisterCommands(IPT::CommandManager& manager)
{
    commandManager = &manager;
    delete engineCategory;
    engineCategory = BuildCategory(
        "ENGINE", {"SwitchFastMode", "ReloadInitParameters", "SwitchAgentAnimNames", "SwitchObjectAnimNames"});
    delete debugCategory;
    debugCategory = BuildCategory("DEBUG", {"InterfaceHide", "InterfaceReload", "MiniGameFinishTime", "MiniGameQuit",
                                            "MiniGameResetCinematic"});
}

void LevelEngine::UnregisterCommands()
{
    DeleteCategories();
}

// Fills the current level, which ClearLevel must have created. A failure is reported through
// lastLoadFailed and the log, not by a return value. The level then stays current under the
// requested name, but none of the post-load steps run.
void LevelEngine::LoadLevel(const std::string& name)
{
    if (!currentLevel)
        return;
    lastLoadFailed = false;
    const SYS::LoadingTimeProfiler profiler("LoadLevel " + name);
    currentLevel->SetName(name);
    SYS_LOG_DEBUG(Logger(), "LevelEngine", "Start Loading Level %s", name.c_str());

    LevelXmlLoader loader(*currentLevel, engine, *this);
    // Earlier levels are offered newest first. The oldest one is kept alive until the end of this
    // method so that the loader can still reach it while it reads.
    if (previousLevel)
        loader.AddEarlierLevel(previousLevel.get());
    if (levelBeforePrevious)
        loader.AddEarlierLevel(levelBeforePrevious.get());
    const auto dynamic = DynamicSublevels().find(name);
    if (dynamic != DynamicSublevels().end()) {
        SYS_LOG_DEBUG(Logger(), "LevelEngine", "Dynamic sublevels %s", dynamic->second.c_str());
        loader.SetDynamicSublevelsPath(dynamic->second);
    }

    Camera::CameraDirector* const director = render ? render->GetCameraDirector() : nullptr;
    if (director) {
        // The player camera file is loaded before the level is read, so there is a camera even
        // when the level brings none of its own.
        director->ClearCameramen(false);
        director->LoadCAMFile("Levels/Player.cam");
    }

    if (loader.LoadGlobalLevel(name)) {
        StepLoadingTracker();
        const std::string levelPath = SYS::JoinPath(GetLevelsPath(), name);
        if (links.renderEngine)
            links.renderEngine->LoadLevelEnvironment(levelPath);
        // The level's own camera replaces the default one (a post-load
        // script may still pick another).
        if (director && director->LoadCAMFile(levelPath + ".cam"))
            director->SelectLoadedCameramanOverDefault();
        PostLoadLevelGlobalInitializations();
        StepLoadingTracker();
    } else {
        lastLoadFailed = true;
        SYS_LOG_ERROR(Logger(), "LevelEngine", "Unable to load level '%s', check for missing directory in the path !",
                      name.c_str());
    }
    // Scripts may still hold its tables: they stop standing for it first.
    ReleaseLevelBindings(luaObject, levelBeforePrevious.get());
    // Reached after success and failure alike. From here until the next ClearLevel, only the
    // current and the previous level remain.
    levelBeforePrevious.reset();
}

// Drops the downloads and lazy callbacks that still belong to the level, without running them.
// ClearLevel calls it while it already holds lazyMutex. The lock below is then taken a second time
// by the same thread, which works only because the mutex is recursive.
void LevelEngine::CancelPendingWork(Level& level)
{
    // Called under the queue lock: nothing is queued for the level between
    // this purge and its replacement.
    level.SetAccepting(false);
    if (GAF::FileDownloader* const downloader = GAF::FileDownloader::PeekInstance())
        downloader->CancelOwnerDownloads(&level);
    {
        const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
        // Entries are matched by level address, so work queued for another level stays in its
        // order. erase returns the entry after the removed one, which is why the iterator advances
        // only in the other branch.
        for (auto entry = lazyQueue.begin(); entry != lazyQueue.end();) {
            if ((*entry)->level == &level)
                entry = lazyQueue.erase(entry);
            else
                ++entry;
        }
    }
    // The level keeps the addresses of its queued entries as identities. Those entries were just
    // deleted, so the addresses must go as well.
    level.ClearLazyCallbacks();
    level.SetAccepting(true);
}

// Retires the current level and puts an empty one in its place. LoadLevel has to follow to give it
// content. The retired level is not deleted yet but moves to previousLevel.
void LevelEngine::ClearLevel()
{
    // The player agent may be deleted with the level: release it first.
    ReleasePlayerAgent();
    SetFollowedElement(nullptr);
    // Held to the end of the method, past the swap of the slots. A thread that calls
    // AddLazyComputeCallback meanwhile waits, and then registers its work with the new level.
    const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
    if (currentLevel) {
        if (links.pickingHandler)
            links.pickingHandler->ClearPickedElement();
        // The lock does not stop this thread, since the mutex is recursive. Clear calls into
        // components and elements, and any callback they try to queue is refused because of this
        // flag.
        currentLevel->SetAccepting(false);
        currentLevel->Clear();
        currentLevel->SetFresh(false);
        CancelPendingWork(*currentLevel);
    }
    if (links.renderEngine)
        links.renderEngine->ClearEffects();
    if (links.soundManager) {
        // With allowNonStopMusic set, each sound group except "music" is stopped, so the music
        // plays on across the level change. Otherwise everything stops.
        if (allowNonStopMusic) {
            for (const auto& group : links.soundManager->GetGroups()) {
                if (group.first != "music")
                    links.soundManager->StopGroup(group.first);
            }
        } else {
            links.soundManager->StopAll();
        }
    }

    // The new level is built before the slots move, so if building it throws, all three keep their
    // levels. With A current, B previous and C before it, a new level D gives D current, A
    // previous and B before it. C is deleted by the move into its slot, which is why its bindings
    // are released just before.
    std::unique_ptr<Level> fresh(MakeLevel());
    ReleaseLevelBindings(luaObject, levelBeforePrevious.get());
    levelBeforePrevious = std::move(previousLevel);
    previousLevel = std::move(currentLevel);
    currentLevel = std::move(fresh);
}

// Starts the loaded level over without reading its files again. Only PostLoadLevel is repeated,
// not PostLoadLevelGlobalInitializations, so the components from the level initializers are not
// added twice.
void LevelEngine::RestartLevel()
{
    if (!currentLevel)
        return;
    // ReleasePlayerAgent sets playerAgent to null, so the pointer is saved before that call. It
    // may be null itself, and then no agent is taken.
    Element* const agent = playerAgent;
    ReleasePlayerAgent();
    TakePlayerAgent(agent);
    PostLoadLevel();
}

void LevelEngine::PostLoadLevelGlobalInitializations()
{
    const SYS::LoadingTimeProfiler profiler("Post load level");
    if (links.renderEngine && interfaceRoot)
        links.renderEngine->AddInterfaceRoot(&interfaceRoot->GetContent());
    if (!playerAgent)
        SYS_LOG_WARN(Logger(), "LevelEngine", "No player agent defined");
    // Components are attached before BuildLevelTable and PostLoadLevel, because PostLoadLevel
    // calls OnPostLoad just on those the level has by then. A factory may return null to add
    // nothing; otherwise the level takes ownership.
    for (const auto& initializer : levelInitializers) {
        if (initializer.first(*currentLevel)) {
            if (LevelComponent* const component = initializer.second(*currentLevel))
                currentLevel->AddComponent(component);
        }
    }
    BuildLevelTable();
    PostLoadLevel();
    StepLoadingTracker();
}

// Runs after each successful load and on each restart. Scripts come first, then models and queued
// graphic changes, then the callbacks for elements and components. The return of the elements to
// the world comes last, when all of that is done.
void LevelEngine::PostLoadLevel()
{
    if (!currentLevel)
        return;
    RunScriptIfPresent("Scripts/Levels/Reset.lua");
    for (const auto& initializer : scriptInitializers) {
        if (initializer->Matches(currentLevel->GetName()))
            initializer->Run(currentLevel->GetName());
    }

    MDL::ModelManager* const models = MDL::ModelManager::PeekInstance();
    if (models && !engine.GetParameters().IsTrue(Parameters::DeferedLevelLoading))
        models->ProcessAllModelsToLoad();

    const double start = SYS::GetPreciseTime();
    // Applies the whole queue without a deadline, unlike the budgeted call in ComputeDeferredWork,
    // so that the callbacks below see elements with their graphic changes in place.
    currentLevel->HandleGraphicChanges();
    SYS_LOG_INFO(Logger(), "LevelEngine", "PostLoadLevel Handled all GraphicChange in %fms",
                 SYS::GetPreciseTime() - start);

    // Copies: callbacks and scripts may add or delete elements.
    const std::vector<Object*> objects = currentLevel->GetObjects();
    const std::vector<Agent*> agents = currentLevel->GetAgents();
    if (postLoadElement) {
        for (Object* object : objects)
            postLoadElement(*static_cast<Element*>(object));
        for (Agent* agent : agents)
            postLoadElement(*static_cast<Element*>(agent));
    }

    // Looked up only now, so Reset.lua or a script initializer may still define the hook. The raw
    // read ignores metatables: only a function stored in the table itself counts. The two values
    // popped are the field and the table.
    LuaPlus::LuaObject hook;
    if (luaObject.IsTable()) {
        lua_State* const L = luaObject.GetCState();
        luaObject.Push(L);
        lua_pushstring(L, "OnPostLoadedElement");
        lua_rawget(L, -2);
        hook = LuaPlus::LuaObject(luaObject.GetState(), -1);
        lua_pop(L, 2);
    }
    for (const auto& component : currentLevel->GetComponents())
        component->OnPostLoad();
    // With a hook, objects come before agents, and each element returns to the world just before
    // its own hook call. Elements further down the list have not returned at that point. Without a
    // hook, agents come first.
    if (hook.IsFunction()) {
        std::vector<Element*> elements;
        for (Object* object : objects)
            elements.push_back(static_cast<Element*>(object));
        for (Agent* agent : agents)
            elements.push_back(static_cast<Element*>(agent));
        for (Element* element : elements) {
            element->ReturnToWorld();
            LuaPlus::LuaFunction<void> call(hook);
            call(luaObject, element->GetLuaObject());
        }
    } else {
        for (Agent* agent : agents)
            static_cast<Element*>(agent)->ReturnToWorld();
        for (Object* object : objects)
            static_cast<Element*>(object)->ReturnToWorld();
    }
}

// Computes one frame, or starts a requested level load instead. In a frame that starts a load,
// neither the script function nor the level is computed.
void LevelEngine::Compute()
{
    if (levelToLoad.empty()) {
        if (luaObject.IsTable()) {
            const LuaPlus::LuaObject compute = luaObject.GetByName("Compute");
            if (compute.IsFunction()) {
                try {
                    LuaPlus::LuaFunction<void> call(compute);
                    call(luaObject);
                } catch (const LuaPlus::LuaException& exception) {
                    // An error in the script's Compute is reported and goes no further, so the
                    // level below is still computed in this frame.
                    LUA::ReportException(exception);
                }
            }
        }
        if (currentLevel)
            currentLevel->Compute();
        return;
    }
    // The request is copied and cleared before startLoading is called. A new request made during
    // that call is therefore kept for the next frame instead of being wiped.
    const std::string name = levelToLoad;
    levelToLoad.clear();
    if (!name.empty() && links.startLoading)
        links.startLoading(name);
}

// Spreads costly work over many frames. Each call gives models and graphic changes a budget of
// their own and then runs at most one lazy callback, so three queued callbacks need at least three
// calls.
void LevelEngine::ComputeDeferredWork()
{
    if (!currentLevel)
        return;
    if (MDL::ModelManager* const models = MDL::ModelManager::PeekInstance()) {
        SYS::RealTimeTimer budget;
        budget.Start(5);
        models->ProcessLoadedModelDefs(budget);
        models->UpdateUnloading();
    }
    currentLevel->ApplyGraphicChanges(DeadlineIn(5));

    // The entry is moved out of the queue so that its function can run after the lock is released.
    // Other threads can then queue work while it runs, however long it takes.
    std::unique_ptr<LazyEntry> entry;
    {
        const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
        if (lazyQueue.empty())
            return;
        entry = std::move(lazyQueue.front());
        lazyQueue.pop_front();
        // The entry has already left the queue here, so work queued for a level that is no longer
        // current is discarded, not put back.
        if (entry->level != currentLevel.get())
            return;
    }
    currentLevel->UnregisterLazyCallback(entry.get());
    entry->function();
}

void LevelEngine::AddLazyComputeCallback(const LazyComputeCallback& function)
{
    {
        // The acceptance test, the append and the registration see the level
        // that is current: ClearLevel replaces it under the same lock.
        const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
        Level* const level = currentLevel.get();
        if (level && level->IsAccepting()) {
            // The address of the entry serves as its identity in the level. Because the queue
            // holds pointers, that address stays the same when the queue grows and when
            // ComputeDeferredWork moves the entry out.
            lazyQueue.push_back(std::make_unique<LazyEntry>(LazyEntry{function, level}));
            level->RegisterLazyCallback(lazyQueue.back().get());
            return;
        }
    }
    SYS_LOG_WARN(Logger(), "LevelEngine", "Could not add LazyComputeCallback (level should be cleaning)");
}

size_t LevelEngine::GetLazyComputeCallbackCount() const
{
    const std::lock_guard<std::recursive_mutex> lock(lazyMutex);
    return lazyQueue.size();
}

void LevelEngine::AddUrlToDownload(GAF::UrlToDownload* url)
{
    if (!url)
        return;
    if (!currentLevel || !currentLevel->IsAccepting()) {
        SYS_LOG_WARN(Logger(), "LevelEngine", "Could not add UrlToDownload (level should be cleaning)");
        // A refused download loses its reference here, so the caller must not go on using the
        // pointer without another reference of its own.
        url->RemoveReference();
        return;
    }
    // The owner is set before the download is handed over. CancelPendingWork and the destructor
    // cancel downloads by their level, and need it to find this one.
    url->SetOwner(currentLevel.get());
    GAF::FileDownloader::Get().AddDownload(url, url->GetPriority());
}

// Agents.xml is optional, and so is each file it lists: missing ones are skipped silently.
// PreloadAgent handles its own exceptions, so a broken agent file does not keep the later ones
// from loading.
void LevelEngine::PreloadAllAgents(const std::string& directory)
{
    const std::string path = directory + "/Agents.xml";
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return;
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root) {
            SYS_LOG_ERROR(Logger(), "LevelEngine", "PreloadAllAgents failed on file %s", path.c_str());
            return;
        }
        for (const XML::Element* agent = root->FindChild("agent"); agent; agent = agent->FindNextSibling("agent")) {
            std::string file;
            if (agent->GetAttribute("file", file) && SYS::MultiFileSystem::Instance().Exists(file))
                PreloadAgent(file);
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(Logger(), "LevelEngine", "PreloadAllAgents failed on file %s", path.c_str());
    }
}

void LevelEngine::PreloadAgent(const std::string& file)
{
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(file));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root) {
            SYS_LOG_ERROR(Logger(), "LevelEngine", "Preload agent failed on file %s", file.c_str());
            return;
        }
        for (const XML::Element* entry = root->FindChild("element"); entry;
             entry = entry->FindNextSibling("element")) {
            std::string type;
            std::string name;
            std::string className;
            // Only entries of type "NPC" that have a name are taken. Of several with the same
            // name, in one file or across files, the first is kept and the others are reported.
            if (!entry->GetAttribute("type", type) || type != "NPC" || !entry->GetAttribute("name", name))
                continue;
            entry->GetAttribute("class", className);
            if (preloadedAgents.count(name)) {
                SYS_LOG_WARN(Logger(), "LevelEngine", "Agent '%s' already preloaded, it will be ignored",
                             name.c_str());
                continue;
            }
            // Unlike CreateElement, this does not fall back to FindDefinition. A class that is not
            // known yet gives null here, and its entry is skipped.
            const EltDef_ABC* const definition = GetElementDefinition(className);
            // The prefix goes into the element's name but not into the key of the map. An entry
            // named "Guard" is created as "PreLoaded_Guard" and found by
            // GetPreloadedAgent("Guard").
            std::unique_ptr<Element> element(definition ? definition->CreateElement("PreLoaded_" + name) : nullptr);
            if (!element) {
                // An unknown class skips this entry only.
                SYS_LOG_ERROR(Logger(), "LevelEngine", "Preload agent failed on file %s", file.c_str());
                continue;
            }
            // Has to come before ReadFromXml, as it changes what that read does.
            element->DisableComponentsOnRead();
            element->ReadFromXml(*entry);
            element->ResetHighlight();
            // Set after the read, so a visibility value in the file cannot override it.
            element->SetAttribute(Key::IsInvisible, 1.0);
            if (LuaPlus::LuaState* const state = engine.GetLuaState()) {
                // The element gets a new table as its holder instead of "Level".All, so a
                // preloaded agent is not published among the elements of the level.
                LuaPlus::LuaObject holder;
                holder.AssignNewTable(state);
                element->InitLuaObject(holder);
            }
            // The engine owns preloaded agents, not a level. They outlast level changes and are
            // deleted in the engine's destructor.
            preloadedAgents[name] = std::move(element);
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(Logger(), "LevelEngine", "Preload agent failed on file %s", file.c_str());
    }
}

Element* LevelEngine::GetPreloadedAgent(const std::string& name) const
{
    const auto found = preloadedAgents.find(name);
    return found == preloadedAgents.end() ? nullptr : found->second.get();
}

// Does nothing until both the "Level" table and its "All" table exist, so elements made earlier
// are not published by this call.
void LevelEngine::PublishInAll(Element& element)
{
    if (!luaObject.IsTable())
        return;
    LuaPlus::LuaObject level = luaObject.GetByName("Level");
    if (!level.IsTable())
        return;
    LuaPlus::LuaObject all = level.GetByName("All");
    if (all.IsTable())
        element.InitLuaObject(all);
}

void LevelEngine::PublishAllElements()
{
    if (!currentLevel)
        return;
    for (Agent* agent : currentLevel->GetAgents())
        PublishInAll(*static_cast<Element*>(agent));
    for (Object* object : currentLevel->GetObjects())
        PublishInAll(*static_cast<Element*>(object));
}

Element* LevelEngine::CreateElement(const std::string& definitionName, const std::string& elementName, bool visible)
{
    // A class no level element used yet is read from its file.
    const EltDef_ABC* definition = GetElementDefinition(definitionName);
    if (!definition) {
        const EltDef_ABC* const found = FindDefinition(definitionName);
        // A failed search is recognised by the shared empty definition, so the result is compared
        // with that and not with null.
        if (found == GetEmptyDefinition()) {
            SYS_LOG_WARN(Logger(), "LevelEngine", "CreateElement: no definition '%s'", definitionName.c_str());
            return nullptr;
        }
        definition = found;
    }
    Element* const element = definition->CreateElement(elementName);
    if (!element)
        return nullptr;
    // Must run before SetLevel, after which GetLevel would no longer name the former level and its
    // queued changes for this element could not be withdrawn.
    if (Level* const former = element->GetLevel())
        former->WithdrawGraphicChanges(element);
    element->SetLevel(currentLevel.get());
    if (currentLevel)
        element->AddToLevel(*currentLevel);
    MDL::ModelManager* const models = MDL::ModelManager::PeekInstance();
    const bool immediate = models && engine.GetParameters().IsTrue(Parameters::LoadModelsOnCreate);
    // The loading mode belongs to the shared model manager, so its old value is saved and put back
    // after the model is created. immediate is true only when models exists, which is why the
    // calls below need no further check.
    const bool wasSynchronous = models && models->IsSynchronousLoading();
    if (immediate)
        models->SetSynchronousLoading(true);
    element->ResetHighlight();
    if (definition->GetModelDef())
        element->SetModel(definition->CreateModel());
    if (immediate)
        models->SetSynchronousLoading(wasSynchronous);
    PublishInAll(*element);
    element->CreateComponentsFromAttributes();
    element->AddToPhysicWorld();
    element->SetVisibleFlag(visible);
    return element;
}

// Clears the pointers the engine, camera and picking handler hold to the element, then unlinks it
// from the level and from Lua, and deletes it last. An element outside the current level is not
// deleted: only the warnings are logged, though those pointers are cleared by then.
void LevelEngine::DeleteElement(Element* element)
{
    if (!element)
        return;
    SYS_LOG_DEBUG(Logger(), "LevelEngine", "DeleteElement( '%s' )", element->GetName().c_str());
    if (element == playerAgent) {
        SYS_LOG_DEBUG(Logger(), "LevelEngine", "Deleting the player agent");
        ReleasePlayerAgent();
        SetFollowedElement(nullptr);
    }
    if (element == player.GetFollowedElement())
        SetFollowedElement(nullptr);
    if (links.pickingHandler && links.pickingHandler->GetPickedElement() == element)
        links.pickingHandler->ClearPickedElement();
    // The order of the tests matters, because RemoveElement is not a mere question: it unlinks the
    // element. It is reached only when the element belongs to the current level.
    if (currentLevel && element->GetLevel() == currentLevel.get() && currentLevel->RemoveElement(element)) {
        if (luaObject.IsTable()) {
            LuaPlus::LuaObject level = luaObject.GetByName("Level");
            LuaPlus::LuaObject all = level.IsTable() ? level.GetByName("All") : LuaPlus::LuaObject();
            const LuaPlus::LuaObject face = element->GetLuaObject();
            if (all.IsTable() && face.IsTable()) {
                // The face is keyed by the name it was published under.
                lua_State* const L = all.GetCState();
                all.Push(L);
                lua_pushnil(L);
                while (lua_next(L, -2) != 0) {
                    // The entry is found by comparing values, not by name, so an element renamed
                    // since it was published is still found.
                    if (LuaPlus::LuaObject(all.GetState(), -1) == face) {
                        lua_pop(L, 1);
                        // With the value popped, the key is copied and nil pushed. The stack then
                        // holds table, key, key copy and nil, which puts the table at -4, and the
                        // raw set removes the field.
                        lua_pushvalue(L, -1);
                        lua_pushnil(L);
                        lua_rawset(L, -4);
                        break;
                    }
                    lua_pop(L, 1);
                }
                lua_settop(L, 0);
            }
        }
        delete element;
        return;
    }
    SYS_LOG_WARN(Logger(), "LevelEngine", "Design/CodePath : Deleting an element that is not in current level");
    SYS_LOG_WARN(Logger(), "LevelEngine", "Check for ReadLevel/ClearLevel before your DeleteElement( %s )",
                 element->GetName().c_str());
}

GUI::Widget* LevelEngine::LoadInterfaceElement(const std::string& name)
{
    if (!interfaceElements) {
        SYS_LOG_ERROR(Logger(), "LevelEngine",
                      "LoadInterfaceElement: Unable to load widget '%s', _interfaceElementsXML is NULL !!!",
                      name.c_str());
        return nullptr;
    }
    // A missing interfaceRoot gives null just like a failed load, so both end in the same error
    // message.
    GUI::Widget* const widget = interfaceRoot ? interfaceRoot->LoadWidget(interfaceElements, name) : nullptr;
    if (!widget)
        SYS_LOG_ERROR(Logger(), "LevelEngine",
                      "LoadInterfaceElement: Unable to load widget '%s', _interfaceElementsXML->Load failed !!!",
                      name.c_str());
    return widget;
}

// These pairs run once for each level loaded, from PostLoadLevelGlobalInitializations. The script
// initializers added by the other overload run in PostLoadLevel, and so again on each restart.
void LevelEngine::AddLevelInitializer(LevelPredicate predicate, LevelComponentFactory factory)
{
    levelInitializers.emplace_back(std::move(predicate), std::move(factory));
}

void LevelEngine::AddLevelInitializer(LevelInitializer* initializer)
{
    scriptInitializers.emplace_back(initializer);
}

// The path is stored for later loads of that level, replacing an earlier one. If the given engine
// already has that level as its current one, the sublevels are also read at once. A null engine
// means just storing it.
void LevelEngine::SetDynamicSublevels(const std::string& levelName, const std::string& path, LevelEngine* engine)
{
    DynamicSublevels()[levelName] = path;
    if (engine && engine->currentLevel && engine->currentLevel->GetName() == levelName)
        engine->AppendDynamicSublevels(path);
}

// Affects later loads only. Sublevels already read into a level stay there.
void LevelEngine::ClearDynamicSublevels()
{
    DynamicSublevels().clear();
}

void LevelEngine::AppendDynamicSublevels(const std::string& path)
{
    if (!currentLevel)
        return;
    LevelXmlLoader loader(*currentLevel, engine, *this);
    loader.ReloadDynamicSublevels(path);
    // Publishes every element of the level again, not just the new ones, as nothing here tells
    // them apart.
    PublishAllElements();
}

Element* LevelEngine::FindAgent(const std::string& name) const
{
    return currentLevel ? static_cast<Element*>(currentLevel->FindAgent(name)) : nullptr;
}

Element* LevelEngine::FindElement(const std::string& name) const
{
    return currentLevel ? currentLevel->FindElement(name) : nullptr;
}

bool LevelEngine::IsLevelFile(const std::string& path) const
{
    // The comparison is exact and looks at the last extension only: "a.lvl" matches, while "a.LVL"
    // and "a.lvl.bak" do not.
    return std::filesystem::path(path).extension() == ".lvl";
}

// Adds to the list without clearing it and descends into subdirectories. A path that is not a
// directory, or a directory that cannot be opened, adds nothing and raises no error: the iterator
// then equals the end at once.
void LevelEngine::CollectLevelFiles(const std::string& directory, std::vector<std::string>& files)
{
    std::error_code error;
    const std::filesystem::path root(directory);
    if (!std::filesystem::is_directory(root, error) || root.filename() == ".svn")
        return;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        if (entry.is_directory(error))
            CollectLevelFiles(entry.path().string(), files);
        else if (AcceptLevelFile(entry.path().string()))
            files.push_back(entry.path().string());
    }
}

// Leaves the followed element alone, so callers that drop the agent for good also call
// SetFollowedElement(nullptr). The shared localPlayer is cleared only if it is this engine's
// agent.
void LevelEngine::ReleasePlayerAgent()
{
    if (playerAgent)
        player.SetPlayerElement(nullptr);
    if (GetElementEngineServices().localPlayer == playerAgent)
        GetElementEngineServices().localPlayer = nullptr;
    playerAgent = nullptr;
}

void LevelEngine::TakePlayerAgent(Element* agent)
{
    playerAgent = agent;
    GetElementEngineServices().localPlayer = agent;
    player.SetPlayerElement(agent);
    SetFollowedElement(agent);
}

// The camera is given the address of a node inside the element's transform. It must be set to null
// before that element is deleted.
void LevelEngine::SetFollowedElement(Element* element)
{
    player.SetFollowedElement(element);
    Camera::CameraDirector* const director = render ? render->GetCameraDirector() : nullptr;
    if (director)
        director->SetFollowedNode(element ? &element->GetTransform().GetNode() : nullptr);
}

// The old agent is released even when the new one is the same. Null leaves the level without a
// player and the camera without a followed node.
void LevelEngine::SetPlayerAgent(Element* agent)
{
    ReleasePlayerAgent();
    if (agent)
        TakePlayerAgent(agent);
    else
        SetFollowedElement(nullptr);
}

Element* LevelEngine::GetElementUnderMouse() const
{
    return player.GetPointedElement();
}

void LevelEngine::SetSoundListenerOnPlayer(bool value)
{
    player.SetSoundListenerFollowsPlayer(value);
    Camera::CameraDirector* const director = render ? render->GetCameraDirector() : nullptr;
    if (!director)
        return;
    if (value) {
        // Static because the director is handed its address and may use it after this method has
        // returned. When the listener follows the player, camera movement goes to this notifier
        // instead of the camera's sound listener.
        static Camera::DoNothingMovementNotifier nothing;
        director->SetMovementNotifier(&nothing);
    } else {
        director->SetMovementNotifier(links.cameraSoundListener);
    }
}

void LevelEngine::SetHighlight(bool value)
{
    player.SetHighlightPointed(value);
}

void LevelEngine::ActivateAmbientSounds()
{
    SetAmbientSounds(true);
}

void LevelEngine::DeactivateAmbientSounds()
{
    SetAmbientSounds(false);
}

void LevelEngine::SetAmbientSounds(bool on)
{
    if (!currentLevel)
        return;
    // Works on a copy of both lists, agents first, so the loop does not depend on the level's own
    // vectors staying unchanged while sounds are switched.
    std::vector<Element*> elements(currentLevel->GetAgents().begin(), currentLevel->GetAgents().end());
    elements.insert(elements.end(), currentLevel->GetObjects().begin(), currentLevel->GetObjects().end());
    for (Element* element : elements) {
        if (!element->HasAttribute(Key::HasAmbientSound))
            continue;
        // Without the component there is nothing to switch.
        auto* const sound = dynamic_cast<AmbientSoundComponent*>(element->GetComponent("AmbientSound"));
        if (!sound)
            continue;
        if (on)
            sound->Activate();
        else
            sound->Deactivate();
    }
}

void LevelEngine::AddRendezVous(RendezVousLua* value)
{
    rendezVous.insert(value);
}

void LevelEngine::RemoveRendezVous(RendezVousLua* value)
{
    rendezVous.erase(value);
}

void LevelEngine::CancelAllRendezVous()
{
    // They complete later, on their own, and must not reach back here.
    for (RendezVousLua* open : rendezVous) {
        open->SetDone();
        open->SetCompletionHook(nullptr);
    }
    // Forgets the pointers without deleting them, since the engine does not own these objects.
    rendezVous.clear();
}

} // namespace LSD
