#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/Client.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace OFWTEST {

// The network layer replaces the process-wide reactor as it starts: it
// starts before the fake back end takes that reactor.
struct NetworkStartedFirst
{
    NetworkStartedFirst();
};

// A fresh state with an empty "Client" and the recording functions:
// `rec(name)` makes a function that appends to the global list `got` one
// line, the name then each argument, tables with their keys sorted.
class ScriptedClientTest : public ::testing::Test, private NetworkStartedFirst
{
protected:
    ScriptedClientTest();
    ~ScriptedClientTest() override;

    // Straight to the fake back end, as the stand-alone mode connects them.
    void ConnectDirectly(const std::vector<JavaNET::ClientInterface*>& clients);
    // Runs the code protected: the error text, empty when it ran.
    std::string Run(const std::string& code);
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    std::string Text(const char* name) { return state->GetGlobal(name).ToString(); }
    std::vector<std::string> Got();
    std::vector<std::string> SortedGot();
    // Ticks the clients and the network until done, false when time runs out.
    bool PumpUntil(const std::vector<JavaNET::ClientInterface*>& clients, const std::function<bool()>& done,
                   int milliseconds = 5000);

    JavaNET::Testing::FakeBackEnd backEnd;
    LuaPlus::LuaState* state;
    LuaPlus::LuaObject clientTable;
};

} // namespace OFWTEST
