#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gaf/DpyInitializer.h"
#include "library/dev/src/gaf/GeolocationInitializer.h"
#include "library/dev/src/gaf/GraphicOption.h"
#include "library/dev/src/gaf/LocalizationInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/gaf/SndInitializer.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/Option.h"

namespace GAF {

class BaseInitializer;
class GameEngine;
class InitializableComponent;

// The root object of one running game module: its configuration, command
// line, named directories and the ordered list of components that bring the
// client up. Each module derives its own.
class GameInitializer : public virtual LuaPlus::Bound
{
public:
    static const int32_t kDefaultMaxFrameDuration = 66;

    GameInitializer();
    virtual ~GameInitializer();
    GameInitializer(const GameInitializer&) = delete;
    GameInitializer& operator=(const GameInitializer&) = delete;

    virtual GameEngine* CreateGameEngine() = 0;
    virtual void ParseCommandLine();
    virtual void ReadCommandLineOptions();
    virtual void RegisterComponents();
    virtual std::string GetGameName() const { return std::string(); }
    virtual std::string GetGamePath() const { return "."; }
    virtual void RegisterDirectories();
    virtual void InitializeUserPath();
    // The global table "Settings": scripts set the components' values before
    // those components start.
    virtual void RegisterLuaSettings();
    const LuaPlus::LuaObject& GetSettingsTable() const { return settingsTable; }
    virtual void DeclareCommandLineOptions();

    // Creates the global Lua state, registers, declares, parses, then reads
    // and initializes every component in order; false at the first component
    // that fails. Exceptions of components are not caught.
    bool Start();
    // Every component, last first, whether or not it initialized.
    void ReleaseComponents();

    // Inserted after every component of equal or lower priority, so equal
    // priorities keep their registration order. A component that is not a
    // member of the initializer becomes owned by it.
    void RegisterComponent(InitializableComponent* component);
    void UnRegisterComponent(InitializableComponent* component);
    const std::vector<InitializableComponent*>& GetComponents() const { return components; }

    bool InitializeConfigFile();
    void InitializeMultiFileSystem();
    bool InitializeCurrentDirectory();
    void InitializeScreenshotPath();

    void SetWindowTitleSuffix(const std::string& suffix);

    // Directory aliases; a missing alias is an empty path.
    std::string GetDirectory(const std::string& alias) const;
    void SetDirectory(const std::string& alias, const std::string& path);
    const std::map<std::string, std::string>& GetDirectories() const { return directories; }

    const std::string& GetProductHomePath() const { return productHomePath; }
    const std::string& GetUserPath() const { return userPath; }
    const std::string& GetConfigFileName() const { return configFileName; }
    void SetConfigFileName(const std::string& name) { configFileName = name; }
    SYS::CommandLineParser& GetCommandLineParser() { return commandLine; }
    SYS_Option& GetOptions() { return options; }
    const std::string& GetProduct() const { return product; }
    const std::string& GetTitle() const { return title; }
    const std::string& GetTitleBar() const { return titleBar; }
    int32_t GetMaxFrameDuration() const { return maxFrameDuration; }
    void SetMaxFrameDuration(int32_t ms) { maxFrameDuration = ms; }
    const std::string& GetDataDirectory() const { return dataDirectory; }
    const std::string& GetScreenshotDirectory() const { return screenshotDirectory; }
    const std::string& GetScreenshotPrefix() const { return screenshotPrefix; }
    const std::string& GetScreenshotExtension() const { return screenshotExtension; }
    bool IsUsingVfs() const { return usingVfs; }

    BaseInitializer* GetBaseComponent() const { return baseComponent; }
    // From the base component; the defaults while there is none.
    uint32_t GetCommandServerPort() const;
    bool GetStartCommandServer() const;
    bool GetIncrementalCollection() const;

    DpyInitializer& GetDisplayComponent() { return displayComponent; }
    SndInitializer& GetSoundComponent() { return soundComponent; }
    ServerConfigComponent& GetServerConfig() { return serverConfig; }
    LocalizationInitializer& GetLocalizationComponent() { return localizationComponent; }
    WindowIconInitializer& GetWindowIconComponent() { return windowIconComponent; }
    GeolocationInitializer& GetGeolocationComponent() { return geolocationComponent; }
    GraphicOption& GetGraphicOption() { return graphicOption; }

    // The arguments parsed as the process command line (the first one names
    // the program); the process's own when never set.
    void SetCommandLineArguments(const std::vector<std::string>& arguments);
    // The executable whose directories the portable-installation check walks.
    void SetExecutablePath(const std::string& path) { executablePath = path; }

protected:
    void ParseProcessCommandLine();
    bool IsMember(const InitializableComponent* component) const;
    static bool IsUsableUserDirectory(const std::string& directory);

    std::string productHomePath;
    std::string userPath;
    std::string configFileName = "brisk.cfg";
    SYS::CommandLineParser commandLine;
    SYS_Option options;
    std::string product;
    std::string title;
    std::string titleBar;
    int32_t maxFrameDuration = kDefaultMaxFrameDuration;
    BaseInitializer* baseComponent = nullptr;
    DpyInitializer displayComponent;
    SndInitializer soundComponent;
    ServerConfigComponent serverConfig;
    LocalizationInitializer localizationComponent;
    WindowIconInitializer windowIconComponent;
    GeolocationInitializer geolocationComponent;
    GraphicOption graphicOption{this};
    std::map<std::string, std::string> directories;
    std::string dataDirectory = ".";
    std::string screenshotDirectory;
    std::string screenshotPrefix;
    std::string screenshotExtension;
    bool usingVfs = false;
    std::vector<InitializableComponent*> components;
    // Components taken out of the list by `firsttimeinit`: still ours to delete.
    std::vector<InitializableComponent*> droppedComponents;
    std::unique_ptr<std::vector<std::string>> commandLineArguments;
    std::string executablePath;
    LuaPlus::LuaObject settingsTable;
};

} // namespace GAF
