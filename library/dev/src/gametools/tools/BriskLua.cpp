// brisk-lua FILE [ARGS...]: runs a script in a global state made as the client
// makes it (collector allocator, package paths, global functions), with the
// state machines at hand as `require "hsm"`. The exit status is the number
// the script returns (a boolean: 0 for true, 1 for false), 0 when it returns
// nothing, and 1 when it fails.
#include <cstdio>
#include <string>

#include "library/dev/src/gametools/tools/HsmLuaModule.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/Functions.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace {

int ExitStatusOf(const LuaPlus::LuaObject& result)
{
    if (result.IsNumber())
        return result.GetInteger();
    if (result.IsBoolean())
        return result.GetBoolean() ? 0 : 1;
    return 0;
}

} // namespace

const char* const kUsage = "usage: brisk-lua FILE [ARGS...]\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc > 2 ? 2 : argc, argv, kUsage))
        return 0;
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    SYS::GarbageCollector::Initialize();

    LuaPlus::LuaState* state = LUA::CreateGlobalState();
    if (!state) {
        std::fprintf(stderr, "brisk-lua: cannot create the Lua state\n");
        return 1;
    }
    LUA::SetPackagePaths();
    LUA::Functions::Register(state);
    state->GetGlobals()["package"]["preload"].Register("hsm", &luaopen_hsm);

    LuaPlus::LuaObject arguments;
    arguments.AssignNewTable(state);
    for (int i = 0; i < argc; ++i)
        arguments.SetString(i - 1, argv[i]);
    state->GetGlobals().SetObject("arg", arguments);

    int status = 0;
    try {
        const LuaPlus::LuaObject result = LuaPlus::LuaFunction<LuaPlus::LuaObject>(state, "dofile")(argv[1]);
        status = ExitStatusOf(result);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
        std::fprintf(stderr, "%s\n", e.what());
        status = 1;
    }
    arguments.Reset();
    LUA::DestroyGlobalState();
    return status;
}
