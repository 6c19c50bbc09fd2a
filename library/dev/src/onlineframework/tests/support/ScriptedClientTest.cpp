/*
 * Runs Lua code against Java clients that talk to a fake back end inside the test process. Scripts
 * install rec functions as callbacks, PumpUntil moves the clients and the network along, and Got
 * reads the recorded lines. Nothing runs in between, so a test sees replies only after pumping.
 */
#include "library/dev/src/onlineframework/tests/support/ScriptedClientTest.h"

#include <algorithm>

#include <ace/OS_NS_unistd.h>

#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace OFWTEST {

namespace {

// Since pairs has no fixed order, show sorts keys by their text, which puts 10 before 2. For
// example, rec('reply')(3, {b=2, a=1}) adds "reply 3 {a=1,b=2}". select('#', ...) also counts nil
// arguments, so a trailing nil is still written.
const char* const kRecordingFunctions = R"(
got = {}
function show(v)
  if type(v) ~= 'table' then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. show(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
function rec(name)
  return function(...)
    local line = {name}
    for i = 1, select('#', ...) do line[#line + 1] = show((select(i, ...))) end
    got[#got + 1] = table.concat(line, ' ')
  end
end
)";

} // namespace

NetworkStartedFirst::NetworkStartedFirst()
{
    StartNetwork();
}

ScriptedClientTest::ScriptedClientTest() : state(LuaPlus::LuaState::Create(true))
{
    clientTable = state->GetGlobals().CreateTable("Client");
    EXPECT_EQ(state->DoString(kRecordingFunctions), 0);
}

ScriptedClientTest::~ScriptedClientTest()
{
    // This handle is a member and would otherwise outlive the state it refers to.
    clientTable.Reset();
    LuaPlus::LuaState::Destroy(state);
}

void ScriptedClientTest::ConnectDirectly(const std::vector<JavaNET::ClientInterface*>& clients)
{
    for (JavaNET::ClientInterface* each : clients)
        each->SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false,
                                          ACE_INET_Addr(), false);
}

std::string ScriptedClientTest::Run(const std::string& code)
{
    return OFWTEST::RunProtected(state, code);
}

std::vector<std::string> ScriptedClientTest::Got()
{
    std::vector<std::string> lines;
    const LuaPlus::LuaObject got = Global("got");
    // Lua lists start at 1. The list is not emptied, so each call returns all lines since the
    // start.
    for (std::size_t i = 1; i <= got.GetN(); ++i)
        lines.push_back(got[static_cast<int>(i)].ToString());
    return lines;
}

std::vector<std::string> ScriptedClientTest::SortedGot()
{
    std::vector<std::string> lines = Got();
    std::sort(lines.begin(), lines.end());
    return lines;
}

bool ScriptedClientTest::PumpUntil(const std::vector<JavaNET::ClientInterface*>& clients,
                                   const std::function<bool()>& done, int milliseconds)
{
    // Time is counted in sleeps of 5 ms, so the default 5000 allows 1000 rounds, and the work in
    // each round comes on top. The condition is tested only after a round of updates.
    for (int waited = 0; waited < milliseconds; waited += 5) {
        for (JavaNET::ClientInterface* each : clients)
            each->Update();
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
        if (done())
            return true;
        ACE_OS::sleep(ACE_Time_Value(0, 5000));
    }
    return false;
}

} // namespace OFWTEST
