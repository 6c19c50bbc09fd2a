/*
 * Declares the stock start-up steps of a game. Each derives from InitializableComponent, names
 * itself and, DtlInitializer apart, overrides Initialize to do its work. Settings from the command
 * line go through a pair of methods: DeclareCommandLineOptions describes the options before
 * parsing, ReadCommandLineOptions takes the parsed values, and const getters expose the fields.
 * Components with something to give back also override Release; a switch of initializers calls
 * ReleaseComponents on the old one before destroying it. Fields are per instance, so the classes
 * share no state here.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

// System layer, frame-duration limit, data directory and logging.
class SysInitializer : public InitializableComponent
{
public:
    // Returns a literal, as the other components do, so the pointer stays valid for the whole run
    // and nobody frees it.
    const char* GetName() const override { return "SYS"; }
    bool Initialize(GameInitializer& initializer) override;
};

class ConfigFileInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "Config file"; }
    bool Initialize(GameInitializer& initializer) override;
};

class UserPathInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "User path"; }
    bool Initialize(GameInitializer& initializer) override;
};

class XmlInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "XML"; }
    bool Initialize(GameInitializer& initializer) override;
};

// Debug server, package paths, the framework's globals and "brisk.lua".
class LuaInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "LUA"; }
    bool Initialize(GameInitializer& initializer) override;
    // Must run before the command line is parsed: boost::program_options only recognises options
    // already in the description.
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    bool GetStartDebugServer() const { return startDebugServer; }
    bool GetWaitForDebugger() const { return waitForDebugger; }

private:
    // Both switches are off until the options are read, so a plain start asks for neither the
    // server nor the wait.
    bool startDebugServer = false;
    bool waitForDebugger = false;
};

// Overrides nothing but the name, so its initialization is whatever the base class does.
class DtlInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "DTL"; }
};

class WindowIconInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "Window icon"; }
    bool Initialize(GameInitializer& initializer) override;

    // The id is 16 bits wide: a larger value is cut on the way in, so 70000 would be stored as
    // 4464.
    void SetIconResource(uint16_t id) { iconResource = id; }
    uint16_t GetIconResource() const { return iconResource; }

private:
    uint16_t iconResource = 0;
};

// Runs the script named by `run-script-at-start` once everything else is up.
class PostInitLuaInitializer : public InitializableComponent
{
public:
    // One above GameEngineInitializer's 1000, which keeps the start script behind the engine.
    // Raise both together if the engine's value changes.
    static const uint32_t kPriority = 1001;

    // Hands the priority to the base class; components without such a constructor take the base's
    // default.
    PostInitLuaInitializer() : InitializableComponent(kPriority) {}
    const char* GetName() const override { return "Post init Lua"; }
    bool Initialize(GameInitializer& initializer) override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    // Returns a reference into this component, valid only as long as the component lives.
    const std::string& GetScriptPath() const { return scriptPath; }

private:
    std::string scriptPath;
};

// The downloader's language and disk cache.
class FileDownloaderInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "FileDownloader"; }
    bool Initialize(GameInitializer& initializer) override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    bool IsCacheDisabled() const { return cacheDisabled; }
    bool UsesDiskCache() const { return useDiskCache; }

private:
    // Two separate flags with opposite senses: the defaults, false here and true below, both leave
    // caching on.
    bool cacheDisabled = false;
    bool useDiskCache = true;
};

// The effect definitions and their directories.
class VfxInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "VFX"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;

private:
    // False until there is something to release. The model and GUI components carry the same flag,
    // and all three override Release.
    bool holding = false;
};

// The model manager, its search paths and loading switches.
class MdlInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "MDL"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    uint32_t GetLoadingDelay() const { return loadingDelay; }
    bool GetNoMultithreading() const { return noMultithreading; }
    bool GetNoUnloading() const { return noUnloading; }

private:
    uint32_t loadingDelay = 0;
    // Named for what they turn off, so the false defaults leave multithreaded loading and
    // unloading enabled.
    bool noMultithreading = false;
    bool noUnloading = false;
    bool holding = false;
};

// The input devices of the game window and the first cursor.
class IptInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "IPT"; }
    bool Initialize(GameInitializer& initializer) override;
    // A switch still uses the device manager to show the "Wait" cursor and leave relative mode
    // before it releases the old components, so the devices must last until this call.
    void Release() override;
};

// The GUI's window handler: atlas size, external root, widget classes,
// writing direction, window, screen and language.
class GuiInitializer : public InitializableComponent
{
public:
    static constexpr uint32_t kDefaultAtlasSize = 1024;

    const char* GetName() const override { return "GUI"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    uint32_t GetAtlasSize() const { return atlasSize; }
    bool IsRightToLeft() const { return rightToLeft; }
    bool IsLeftToRight() const { return leftToRight; }
    const std::vector<std::string>& GetRightToLeftLanguages() const { return rightToLeftLanguages; }

private:
    uint32_t atlasSize = kDefaultAtlasSize;
    // Two flags instead of one leave room for a third case: with both false, as at construction,
    // neither direction has been asked for.
    bool rightToLeft = false;
    bool leftToRight = false;
    std::vector<std::string> rightToLeftLanguages;
    bool holding = false;
    // A reference on the font handler while its font is the default.
    bool fontsHeld = false;
};

class GameEngineInitializer : public InitializableComponent
{
public:
    // Kept below PostInitLuaInitializer's 1001, because the start script expects the engine to be
    // up.
    static const uint32_t kPriority = 1000;

    GameEngineInitializer() : InitializableComponent(kPriority) {}
    const char* GetName() const override { return "GameEngine"; }
    bool Initialize(GameInitializer& initializer) override;
    // The process ends with code 1 if no engine is current after the first start or after a frame,
    // so a released engine has to be replaced within the same switch.
    void Release() override;
};

} // namespace GAF
