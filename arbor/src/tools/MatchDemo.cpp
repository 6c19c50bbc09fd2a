// arbor-match-demo [--refuse]
// A live match from the lobby to the exit, on 127.0.0.1 only: the match
// server stand-in (lobby rows and match rows on one TCP port) and a UDP clock
// server at ephemeral ports, a temporary brisk.cfg naming them. The hub's
// Initialize and Connect; the lobby's ConnectToGameServer("SSd"), CreateGame
// and StartGame; at GameReady the match server's code becomes the lobby
// client's session flags; then a sport client over the hub's main connection
// with a recording action handler: Entry, the start-load, Ready once the
// clock is synchronised, StartingStatus and Start, three Actions echoed,
// keep-alives answered, Exit. One line a step on standard output; log lines
// of WARN and above go to standard error. With --refuse nothing listens where
// the hub connects. Exit 0 when every step passed, 1 at the first that did
// not, 2 for a usage error.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <boost/optional.hpp>
#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>
#include <lua.hpp>

#include "arbor/src/client/ActionHandler.h"
#include "arbor/src/client/SessionInfo.h"
#include "arbor/src/client/SportClient.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/gameserver/GameServerRecords.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/ServiceId.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Synchronizer.h"
#include "library/dev/src/net/testing/LoopbackClockServer.h"
#include "library/dev/src/nfw/testing/MatchServerStub.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/testing/FakeRealTimeServer.h"
#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

constexpr std::uint32_t kAvatarId = 7;
constexpr int kActions = 3;
constexpr int kKeepAlives = 2;
// How far ahead of the server's clock the match starts.
constexpr std::uint64_t kStartLeadMs = 3000;

class MatchDemoInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
};

// Keeps what the match server sent; the start-load still starts the clock
// synchronisation and reaches the scripts.
class RecordingActionHandler : public Arbor::Client::ActionHandler
{
public:
    using Arbor::Client::ActionHandler::ActionHandler;

    void HandleStartLoadGame(const NET::Data& body) override
    {
        Arbor::Client::ActionHandler::HandleStartLoadGame(body);
        ++startLoads;
    }
    void HandleGameStart(std::uint32_t, std::uint64_t dateToStart) override { startDate = dateToStart; }
    void HandlePlayerAction(NFW::Common::ActionBase::Type type, const NET::Data& body, std::uint32_t) override
    {
        actions.push_back(std::string(1, static_cast<char>(type)) + std::string(body.GetBytes(), body.GetSize()));
    }

    int startLoads = 0;
    std::uint64_t startDate = 0;
    std::vector<std::string> actions;
};

// The scripts' side of the sport: what the StartingStatus callback heard.
const char* const kSportScript = "GameEngine = GameEngine or {}\n"
                                 "GameEngine.Network = GameEngine.Network or {}\n"
                                 "startingPlayers = 0\n"
                                 "function GameEngine.Network:OnStartingStatusReceived(status)\n"
                                 "  startingPlayers = status._numPlayers\n"
                                 "end\n";

bool RunScript(LuaPlus::LuaState& state, const char* code)
{
    lua_State* const L = state.GetCState();
    if (luaL_dostring(L, code) == 0)
        return true;
    std::cerr << "arbor-match-demo: " << (lua_tostring(L, -1) ? lua_tostring(L, -1) : "script error") << "\n";
    lua_pop(L, 1);
    return false;
}

double GlobalNumber(LuaPlus::LuaState& state, const char* name)
{
    lua_State* const L = state.GetCState();
    lua_getglobal(L, name);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0;
    lua_pop(L, 1);
    return value;
}

// Everything of one run, in the order it must go: the servers outlive the
// hub's connection, the sport client goes before the hub and the session.
class MatchDemo
{
public:
    explicit MatchDemo(bool refuse) : refuse(refuse) {}
    ~MatchDemo();
    int Run();

private:
    bool WriteConfiguration();
    // Runs the servers and the hub's connection until `done` or a time-out.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 5000);
    bool Lobby();
    bool Match();
    void StopClockEngine();

    const bool refuse;
    ACE_Reactor reactor{new ACE_Select_Reactor, true};
    std::unique_ptr<NFWTEST::MatchServerStub> stub;
    NETTEST::LoopbackClockServer clockServer{true};
    TST::TempDir folder;
    MatchDemoInitializer configuration;
    OnlineFramework::OnlineClient* hub = nullptr;
    Arbor::Client::SessionInfo* session = nullptr;
    NET::Synchronizer synchronizer;
    LuaPlus::LuaState* lua = nullptr;
    std::unique_ptr<Arbor::Client::SportClient> sport;
    RecordingActionHandler* events = nullptr;
};

MatchDemo::~MatchDemo()
{
    // Its destructor hands the hub back to the city: the hub must be there.
    sport.reset();
    StopClockEngine();
    if (lua)
        LuaPlus::LuaState::Destroy(lua);
    if (session)
        Arbor::Client::SessionInfo::ReleaseInstance();
    if (hub)
        OnlineFramework::OnlineClient::ReleaseInstance();
}

void MatchDemo::StopClockEngine()
{
    const std::shared_ptr<NET::SynchronizerEngine>& engine = synchronizer.GetEngine();
    if (!engine)
        return;
    engine->RequestStop();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!engine->HasThreadEnded() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool MatchDemo::WriteConfiguration()
{
    const unsigned short port =
        refuse ? OnlineFramework::Testing::ClosedLoopbackPort() : stub->GetAddress().get_port_number();
    const std::string text = "[Server]\nName=127.0.0.1\nPort=" + std::to_string(port) +
                             "\nTimeServerName=127.0.0.1\nTimeServerPort=" +
                             std::to_string(clockServer.GetAddress().get_port_number()) +
                             "\nAvatarId=" + std::to_string(kAvatarId) + "\n";
    const std::string path = folder.WriteFile("brisk.cfg", text);
    return configuration.GetOptions().Load(path) && configuration.GetServerConfig().Initialize(configuration);
}

bool MatchDemo::PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ACE_Time_Value wait(0, 2000);
        reactor.handle_events(&wait);
        if (stub)
            stub->HandleQueuedMessages();
        hub->Update();
        if (sport)
            sport->ProcessNetwork();
    }
    return true;
}

bool MatchDemo::Lobby()
{
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&configuration);
    hub->Initialize();
    OnlineFramework::GameServerClient& lobby = hub->GetGameServerClient();
    if (!hub->Connect() || lobby.ConnectToGameServer(MESSAGE::ServiceId("SSd"), false) == 0 ||
        !PumpUntil([&] { return lobby.IsConnected(); })) {
        std::cout << "lobby: connect failed" << std::endl;
        return false;
    }
    std::cout << "lobby: connected" << std::endl;

    if (!lobby.CreateGame(MESSAGE::GameServerService::GameOptions(), boost::none, false, true) ||
        !PumpUntil([&] { return lobby.GetCurrentGameId() != 0; })) {
        std::cout << "game created: none" << std::endl;
        return false;
    }
    std::cout << "game created: " << lobby.GetCurrentGameId() << std::endl;

    // GameReady names the match server; its code becomes the session flags
    // every match message carries.
    if (!lobby.StartGame() || !PumpUntil([&] { return lobby.HasSessionFlags(); })) {
        std::cout << "game started: none" << std::endl;
        return false;
    }
    const auto& flags = lobby.GetSessionFlags();
    std::cout << "game started: " << std::string(flags.begin(), flags.end()) << std::endl;
    return true;
}

bool MatchDemo::Match()
{
    session = Arbor::Client::SessionInfo::GetInstance();
    session->SetAvatarId(hub->GetAvatarId());
    session->SetLoginPartition(1);
    lua = LuaPlus::LuaState::Create(true);
    if (!RunScript(*lua, kSportScript))
        return false;
    const GAF::ServerConfigComponent& server = configuration.GetServerConfig();
    synchronizer.Initialize(server.GetTimeServerName(), server.GetTimeServerPort());
    stub->SetClock(&NETTEST::LoopbackClockServer::GetTime, kStartLeadMs);

    sport = std::make_unique<Arbor::Client::SportClient>("Demo");
    sport->Initialize(1, &synchronizer, lua, configuration.GetOptions());
    if (!sport->IsConnected()) {
        std::cout << "start-load: not connected" << std::endl;
        return false;
    }
    events = new RecordingActionHandler(sport.get());
    sport->SetActionHandler(events);

    sport->SendEntry();
    if (!PumpUntil([&] { return events->startLoads > 0; })) {
        std::cout << "start-load: none" << std::endl;
        return false;
    }
    std::cout << "start-load: received" << std::endl;

    // Waits for the synchronisation the start-load started.
    sport->SendReady();
    if (!synchronizer.IsSynchronized()) {
        std::cout << "clock: not synchronized" << std::endl;
        return false;
    }
    std::cout << "clock: synchronized" << std::endl;

    if (!PumpUntil([&] { return events->startDate != 0 && GlobalNumber(*lua, "startingPlayers") != 0; })) {
        std::cout << "match: not started" << std::endl;
        return false;
    }
    std::cout << "match: started" << std::endl;

    std::vector<std::string> sent;
    for (int i = 0; i < kActions; ++i) {
        const std::string payload = "move " + std::to_string(i);
        sport->SendAction(4, payload.data(), static_cast<std::uint32_t>(payload.size()));
        sent.push_back('\x04' + payload);
    }
    PumpUntil([&] { return events->actions.size() >= sent.size(); });
    std::size_t echoed = 0;
    for (std::size_t i = 0; i < sent.size() && i < events->actions.size(); ++i)
        echoed += events->actions[i] == sent[i];
    std::cout << "actions: " << sent.size() << " sent, " << echoed << " echoed" << std::endl;
    if (echoed != sent.size())
        return false;

    for (int i = 0; i < kKeepAlives; ++i)
        stub->SendKeepAlive(40);
    if (!PumpUntil([&] { return stub->keepAliveAnswers.size() == kKeepAlives; })) {
        std::cout << "keep-alives: " << stub->keepAliveAnswers.size() << " of " << kKeepAlives << " answered"
                  << std::endl;
        return false;
    }
    std::cout << "keep-alives: answered" << std::endl;

    sport->SendExit();
    if (!PumpUntil([&] { return stub->aborted; })) {
        std::cout << "exit: not received" << std::endl;
        return false;
    }
    std::cout << "exit: sent" << std::endl;
    return true;
}

int MatchDemo::Run()
{
    NET::Initialize();
    if (!refuse)
        stub = std::make_unique<NFWTEST::MatchServerStub>(&reactor);
    if (!WriteConfiguration()) {
        std::cerr << "arbor-match-demo: cannot write its configuration\n";
        return 1;
    }
    return Lobby() && Match() ? 0 : 1;
}

} // namespace

const char* const kUsage = "usage: arbor-match-demo [--refuse]\n";

int main(int argc, char** argv)
{
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    bool refuse = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--refuse") {
            refuse = true;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    SYS::Initialize();
    const log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->removeAllAppenders();
    root->addAppender(std::make_shared<log4cxx::ConsoleAppender>(
        std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("log: %p %c %m%n")),
        log4cxx::ConsoleAppender::getSystemErr()));
    root->setLevel(log4cxx::Level::getWarn());
    try {
        MatchDemo demo(refuse);
        return demo.Run();
    } catch (const std::exception& error) {
        std::cerr << "arbor-match-demo: " << error.what() << "\n";
        return 1;
    }
}
