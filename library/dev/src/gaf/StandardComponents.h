#pragma once

#include <cstdint>
#include <string>

#include "gaf/InitializableComponent.h"

namespace GAF {

// System layer, frame-duration limit, data directory and logging.
class SysInitializer : public InitializableComponent
{
public:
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
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    bool GetStartDebugServer() const { return startDebugServer; }
    bool GetWaitForDebugger() const { return waitForDebugger; }

private:
    bool startDebugServer = false;
    bool waitForDebugger = false;
};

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

    void SetIconResource(uint16_t id) { iconResource = id; }
    uint16_t GetIconResource() const { return iconResource; }

private:
    uint16_t iconResource = 0;
};

// Runs the script named by `run-script-at-start` once everything else is up.
class PostInitLuaInitializer : public InitializableComponent
{
public:
    static const uint32_t kPriority = 1001;

    PostInitLuaInitializer() : InitializableComponent(kPriority) {}
    const char* GetName() const override { return "Post init Lua"; }
    bool Initialize(GameInitializer& initializer) override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    const std::string& GetScriptPath() const { return scriptPath; }

private:
    std::string scriptPath;
};

// The components below hold their place in the start order; the layers they
// bring up (downloads, effects, models, input, GUI, the game engine) fill
// them in.

class FileDownloaderInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "FileDownloader"; }
};

class VfxInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "VFX"; }
};

class MdlInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "MDL"; }
};

class IptInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "IPT"; }
};

class GuiInitializer : public InitializableComponent
{
public:
    const char* GetName() const override { return "GUI"; }
};

class GameEngineInitializer : public InitializableComponent
{
public:
    static const uint32_t kPriority = 1000;

    GameEngineInitializer() : InitializableComponent(kPriority) {}
    const char* GetName() const override { return "GameEngine"; }
    bool Initialize(GameInitializer& initializer) override;
    void Release() override;
};

} // namespace GAF
