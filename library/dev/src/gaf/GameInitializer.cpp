/*
 * Brings one game module up and takes it down through a list of components kept in priority order.
 * Start makes a fresh global Lua state, fills the list and the directory aliases, declares and
 * parses the command line, then lets each component read its options and initialize in turn.
 * ReleaseComponents walks the same list backwards, and the destructor deletes what the initializer
 * owns. The list mixes members of the object with components made by new, so deletion has to tell
 * them apart.
 */
#include "library/dev/src/gaf/GameInitializer.h"

#include <algorithm>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gaf/BaseInitializer.h"
#include "library/dev/src/gaf/DpyInitializer.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/gaf/QalInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Profiler.h"
#include "library/dev/src/sys/Window.h"

namespace po = boost::program_options;

namespace GAF {

GameInitializer::GameInitializer() : executablePath(SYS::GetExecutablePath()) {}

// Deletes components but does not release them, so ReleaseComponents has to be called before.
// Member components are first taken out of the list, because they are destroyed with this object
// and must not reach delete.
GameInitializer::~GameInitializer()
{
    baseComponent = nullptr;
    for (InitializableComponent* member :
         std::initializer_list<InitializableComponent*>{&geolocationComponent, &localizationComponent, &serverConfig,
                                                        &displayComponent, &soundComponent, &windowIconComponent}) {
        auto found = std::find(components.begin(), components.end(), member);
        if (found != components.end())
            components.erase(found);
    }
    for (InitializableComponent* component : components)
        delete component;
    // This list is not stripped of members beforehand, so each entry is checked instead.
    for (InitializableComponent* component : droppedComponents)
        if (!IsMember(component))
            delete component;
}

// Must name the same members as the list in the destructor. A new component member has to be added
// to both, or it would be deleted although it was never allocated by itself.
bool GameInitializer::IsMember(const InitializableComponent* component) const
{
    return component == &displayComponent || component == &soundComponent || component == &serverConfig ||
           component == &localizationComponent || component == &windowIconComponent ||
           component == &geolocationComponent;
}

void GameInitializer::RegisterComponent(InitializableComponent* component)
{
    if (!component)
        return;
    // Finds the first component with a greater priority. With priorities 10, 20, 20, 30 a new 20
    // goes in just before the 30. The search relies on the list being sorted, so a component's
    // priority must not change once it is registered.
    const auto position = std::upper_bound(
        components.begin(), components.end(), component->GetPriority(),
        [](uint32_t priority, const InitializableComponent* other) { return priority < other->GetPriority(); });
    components.insert(position, component);
}

// Takes the component out of the list without deleting it. One made by new is then no longer owned
// here, and the caller has to delete it.
void GameInitializer::UnRegisterComponent(InitializableComponent* component)
{
    const auto found = std::find(components.begin(), components.end(), component);
    if (found == components.end()) {
        SYS_LOG_ERROR(logger, "GameInitializer", "Trying to remove missing component : %s",
                      component ? component->GetName() : "");
        return;
    }
    components.erase(found);
}

// The order of these calls decides the start order only between equal priorities. The base
// component is also kept under its own type, for the command server and collection getters below.
void GameInitializer::RegisterComponents()
{
    RegisterComponent(new SysInitializer);
    RegisterComponent(new ConfigFileInitializer);
    baseComponent = new BaseInitializer;
    RegisterComponent(baseComponent);
    RegisterComponent(new UserPathInitializer);
    RegisterComponent(new XmlInitializer);
    RegisterComponent(&geolocationComponent);
    RegisterComponent(new LuaInitializer);
    RegisterComponent(&localizationComponent);
    RegisterComponent(new FileDownloaderInitializer);
    RegisterComponent(new QalInitializer(title));
    RegisterComponent(&serverConfig);
    RegisterComponent(&displayComponent);
    RegisterComponent(new VfxInitializer);
    RegisterComponent(new MdlInitializer);
    RegisterComponent(new IptInitializer);
    RegisterComponent(&soundComponent);
    RegisterComponent(new DtlInitializer);
    RegisterComponent(new GuiInitializer);
    RegisterComponent(&windowIconComponent);
    RegisterComponent(new GameEngineInitializer);
    RegisterComponent(new PostInitLuaInitializer);
}

// Sets the built-in aliases. They are in place before any component starts, so entries of the
// configuration's [GamePaths] section replace those with the same name.
void GameInitializer::RegisterDirectories()
{
    static const char* const defaults[][2] = {
        {"Commands", "Commands"},
        {"Scripts", "Scripts"},
        {"Interface", "Interface"},
        {"Sounds", "Sounds"},
        {"Music", "Music"},
        {"Models", "Models"},
        {"ModelsTextures", "Models/Textures"},
        {"ModelsDefinitions", "Models/Definitions"},
        {"Effects", "Effects"},
        {"EffectsMaps", "Effects/Src/Texture"},
        {"Cursors", "Interface/Cursors"},
    };
    for (const auto& entry : defaults)
        SetDirectory(entry[0], entry[1]);
}

std::string GameInitializer::GetDirectory(const std::string& alias) const
{
    const auto found = directories.find(alias);
    return found == directories.end() ? std::string() : found->second;
}

void GameInitializer::SetDirectory(const std::string& alias, const std::string& path)
{
    directories[alias] = SYS::MakePath(path);
}

// Has to run after RegisterComponents, since every listed component adds its own options. A
// component registered later, during Start, is not asked to declare any.
void GameInitializer::DeclareCommandLineOptions()
{
    commandLine.GetOptionsDescription().add_options()
        ("firsttimeinit", "first time initialization")
        ("briskcfg", po::value<std::string>(), "choose the name of brisk.cfg to use")
        ("overridecfg", po::value<std::string>(), "override values from a cfg file")
        ("datadir", po::value<std::string>()->default_value("."), "set the data directory");
    for (InitializableComponent* component : components)
        component->DeclareCommandLineOptions(commandLine.GetOptionsDescription());
}

// Has to be called before Start to affect its parsing. The arguments are kept because
// InitializeConfigFile may parse them a second time.
void GameInitializer::SetCommandLineArguments(const std::vector<std::string>& arguments)
{
    commandLineArguments = std::make_unique<std::vector<std::string>>(arguments);
}

void GameInitializer::ParseProcessCommandLine()
{
    if (commandLineArguments)
        commandLine.ParseArguments(*commandLineArguments);
    else
        commandLine.ParseProcessCommandLine();
}

void GameInitializer::ParseCommandLine()
{
    ParseProcessCommandLine();
    const po::variables_map& variables = commandLine.GetVariablesMap();
    if (variables.count("firsttimeinit")) {
        // With this option Start finds an empty list, initializes nothing and returns true. The
        // getters that ask the base component fall back to their defaults.
        droppedComponents.insert(droppedComponents.end(), components.begin(), components.end());
        components.clear();
        baseComponent = nullptr;
    }
    if (variables.count("briskcfg"))
        configFileName = SYS::MakePath(variables["briskcfg"].as<std::string>());
}

void GameInitializer::ReadCommandLineOptions()
{
    const po::variables_map& variables = commandLine.GetVariablesMap();
    // The option has a default, so it is present even when the user did not give it, and the
    // directory is then ".".
    if (variables.count("datadir"))
        dataDirectory = variables["datadir"].as<std::string>();
}

bool GameInitializer::Start()
{
    // The previous module's state goes: nothing of that module is left to use it.
    LUA::DestroyGlobalState();
    LUA::CreateGlobalState();
    RegisterComponents();
    RegisterDirectories();
    DeclareCommandLineOptions();
    ParseCommandLine();
    ReadCommandLineOptions();

    SYS_LOG_DEBUG(logger, "GameInitializer", "Initializing additional components");
    // By index: a component may register further components while it starts.
    for (std::size_t i = 0; i < components.size(); ++i) {
        // A component that registers another one here must give it a priority no lower than its
        // own. Inserted earlier, the new one would be skipped, and the running one would move up
        // an index and be initialized again.
        InitializableComponent* const component = components[i];
        const char* const name = component->GetName();
        SYS::LoadingTimeProfiler scope(std::string("Init component ") + name);
        SYS_LOG_DEBUG(logger, "GameInitializer", "Reading %s command line options", name);
        // Read just before each start and not all at once, so that options added meanwhile by the
        // configuration file's CommandLine entry reach the components that follow.
        component->ReadCommandLineOptions(commandLine.GetVariablesMap());
        SYS_LOG_DEBUG(logger, "GameInitializer", "Initializing %s component", name);
        // Components that started earlier are left initialized; undoing them is up to
        // ReleaseComponents.
        if (!component->Initialize(*this)) {
            SYS_LOG_ERROR(logger, "GameInitializer", "Could not initialize component %s", name);
            return false;
        }
        SYS_LOG_DEBUG(logger, "GameInitializer", "Component %s initialized", name);
        // The loop is held until the first loading frame: an exposed or
        // resized window gets the splash again between two steps.
        DpyInitializer::PresentSplashAgainIfExposed();
    }
    return true;
}

// Going backwards lets a component be released while those started before it still work. Release
// must cope with a component that never initialized. The list is kept, so a second call would
// release everything again.
void GameInitializer::ReleaseComponents()
{
    for (auto i = components.rbegin(); i != components.rend(); ++i) {
        InitializableComponent* const component = *i;
        SYS::LoadingTimeProfiler scope(std::string("Release component ") + component->GetName());
        SYS_LOG_DEBUG(logger, "GameInitializer", "Releasing %s component", component->GetName());
        component->Release();
    }
}

// Starts from titleBar each time, so a new suffix replaces the last one: "Brisk" with "Test" gives
// "Brisk - Test". Without a window the suffix is not remembered.
void GameInitializer::SetWindowTitleSuffix(const std::string& suffix)
{
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        window->SetTitle(titleBar + " - " + suffix);
}

// There is no base component before RegisterComponents has run or after a first time
// initialization.
uint32_t GameInitializer::GetCommandServerPort() const
{
    return baseComponent ? baseComponent->GetCommandServerPort() : BaseInitializer::kDefaultCommandServerPort;
}

bool GameInitializer::GetStartCommandServer() const
{
    return baseComponent && baseComponent->GetStartCommandServer();
}

bool GameInitializer::GetIncrementalCollection() const
{
    return baseComponent && baseComponent->GetIncrementalCollection();
}

} // namespace GAF
