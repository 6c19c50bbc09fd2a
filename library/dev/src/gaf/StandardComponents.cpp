#include "gaf/StandardComponents.h"

#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>

#include "gaf/GameInitializer.h"
#include "gaf/LibraryFileRedirection.h"
#include "gaf/LuaGlobals.h"
#include "gaf/XMLNetAccessor.h"
#include "lua/GlobalState.h"
#include "luaplus/LuaObject.h"
#include "luaplus/LuaState.h"
#include "sys/MultiFileSystem.h"
#include "sys/DiskFileSystem.h"
#include "sys/Log.h"
#include "sys/MessageBox.h"
#include "sys/SystemInit.h"
#include "sys/Timer.h"
#include "sys/Window.h"
#include "xml/Parser.h"

namespace po = boost::program_options;

namespace GAF {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.GAF");

bool SysInitializer::Initialize(GameInitializer& initializer)
{
    if (!SYS::Initialize()) {
        SYS::MessageBoxError(initializer.GetTitle(), "Application could not initialize");
        return false;
    }
    const int32_t maxFrameDuration = initializer.GetMaxFrameDuration();
    SYS::Timer::Instance().SetMaxFrameDuration(maxFrameDuration > 0 ? static_cast<uint32_t>(maxFrameDuration) : 0);
    if (!initializer.InitializeCurrentDirectory())
        return false;
    SYS::Log::InitializeLogger();
    SYS_LOG_INFO(logger, "StandardComponents", "%s", SYS::GetBuildString().c_str());
    SYS_LOG_INFO(logger, "StandardComponents", "Current path is %s", SYS::GetCurrentPath().c_str());
    return true;
}

bool ConfigFileInitializer::Initialize(GameInitializer& initializer)
{
    return initializer.InitializeConfigFile();
}

bool UserPathInitializer::Initialize(GameInitializer& initializer)
{
    initializer.InitializeUserPath();
    return true;
}

bool XmlInitializer::Initialize(GameInitializer&)
{
    if (!XML::Initialize())
        return false;
    // One for the process: the parser keeps pointing at it across initializers.
    static XMLNetAccessor* const accessor = new XMLNetAccessor;
    XML::SetNetAccessor(accessor);
    RedirectXmlParserFiles();
    return true;
}

void LuaInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()
        ("start-lua-debug-server", "start the Lua debug server")
        ("wait-connected-lua-debugger", "wait until a debugger is connected");
}

void LuaInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("start-lua-debug-server"))
        startDebugServer = true;
    if (variables.count("wait-connected-lua-debugger"))
        waitForDebugger = true;
}

bool LuaInitializer::Initialize(GameInitializer& initializer)
{
    if (startDebugServer) {
        LUA::StartDebugServer();
        if (waitForDebugger)
            LUA::WaitDebuggerIfAny(LUA::GetGlobalState());
    }
    LUA::SetPackagePaths();
    RegisterLuaGlobals();
    initializer.RegisterLuaSettings();
    const std::string startScript = SYS::MakePath("brisk.lua");
    if (SYS::MultiFileSystem::Instance().Exists(startScript))
        LUA::DoFile(LUA::GetGlobalState(), startScript);
    return true;
}

bool WindowIconInitializer::Initialize(GameInitializer&)
{
    if (SYS::Window* const window = SYS::Window::GetGameWindow())
        window->SetIcon(iconResource);
    return true;
}

void PostInitLuaInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()("run-script-at-start", po::value<std::string>(), "run a Lua after initialization");
}

void PostInitLuaInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("run-script-at-start"))
        scriptPath = variables["run-script-at-start"].as<std::string>();
}

bool PostInitLuaInitializer::Initialize(GameInitializer&)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (scriptPath.empty() || !state)
        return true;
    std::string directory =
        boost::filesystem::path(SYS::MakePath(scriptPath)).lexically_normal().parent_path().generic_string();
    // A bare file name is beside the data, not at the root of the disk.
    if (directory.empty())
        directory = ".";
    LuaPlus::LuaObject package = state->GetGlobal("package");
    if (package.IsTable()) {
        const LuaPlus::LuaObject current = package.GetByName("path");
        const std::string path =
            std::string(current.IsString() ? current.GetString() : "") + ";" + directory + "/?.lua";
        package.SetString("path", path.c_str());
    }
    LUA::DoFile(state, scriptPath);
    return true;
}

} // namespace GAF
