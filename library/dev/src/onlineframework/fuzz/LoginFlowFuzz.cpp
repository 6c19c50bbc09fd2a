// Any sequence of authentication replies, errors (any correlator and code),
// time-outs, characteristics answers and failures, matrix and queue events,
// connection events, cancels and selections on the hub's login client: no
// crash, and a login ends with at most one call of the login function, made
// only while a login runs.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/ConnectionHandler.h"
#include "library/dev/src/onlineframework/LoginClient.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

// Hub and Lua state outlive each input, so a run starts from whatever login state the one before
// it left.
OnlineFramework::OnlineClient* hub = nullptr;
LuaPlus::LuaState* state = nullptr;

// Reads the counter that the login callback in the script raises. It is never set back to 0 after
// start-up, so callers compare two readings instead of using the value itself.
double Completions()
{
    return state->GetGlobal("completions").GetNumber();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    hub = OnlineFramework::OnlineClient::GetInstance();
    // Bound without a server: requests go nowhere, their numbers are real.
    hub->InitializeServiceClients();
    state = LuaPlus::LuaState::Create(true);
    hub->RegisterLuaObjects(state);
    // Has to follow RegisterLuaObjects, which provides Client.Login. The matrix callback and
    // ReplySelectAvatarError raise errors on purpose, so the client is also driven through failing
    // script functions.
    state->DoString("completions = 0\n"
                    "Client.Login:RegisterLoginCallback(function(t) completions = completions + 1 end)\n"
                    "Client.Login:RegisterMatrixCallback(function(m) error('matrix') end)\n"
                    "Client.Login.ReplySelectAvatar = function() end\n"
                    "Client.Login.ReplySelectAvatarError = function() error('refused') end\n"
                    "Arbor = {}\n"
                    "Meridel = {PopErrorMessage = function() end}\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    OnlineFramework::LoginClient& login = hub->GetLoginClient();
    OnlineFramework::ConnectionHandler& connection = hub->GetConnectionHandler();
    // An earlier input may have ended with the connection marked down, so it is put up again to
    // give each input the same start.
    hub->SetConnectionUp(true);
    std::size_t at = 0;
    // Gives 0 past the end, so an event whose arguments are cut off still runs, with zeros.
    const auto byte = [&] { return at < size ? data[at++] : std::uint8_t{0}; };
    const auto word = [&] { return std::uint32_t(byte()) | (std::uint32_t(byte()) << 8); };
    // A correlator the client knows, or any.
    const auto correlator = [&]() -> unsigned int {
        switch (byte() % 5) {
        case 0:
            return login.GetLoginCorrelator();
        case 1:
            return login.GetSelectCorrelator();
        case 2:
            // This case and the next take the entries at both ends of the pending characteristics.
            // With none pending they fall back to 0, since begin and rbegin may not be read on an
            // empty container.
            return login.GetPendingCharacteristics().empty() ? 0u : login.GetPendingCharacteristics().begin()->first;
        case 3:
            return login.GetPendingCharacteristics().empty() ? 0u : login.GetPendingCharacteristics().rbegin()->first;
        default:
            return word();
        }
    };
    while (at < size) {
        const std::uint8_t op = byte();
        // State and counter are read before the event, as the event itself may end the login and
        // call the login function.
        const bool wasRunning = login.IsLoginRunning();
        const double before = Completions();
        // Marks events that may begin a login. One that begins and fails within a single call was
        // not running beforehand, yet may rightly call the login function once.
        bool starts = false;
        switch (op % 16) {
        case 0:
            starts = true;
            // The name is 0 to 59 characters long, so the empty name is tried too.
            login.Authentication(std::string(byte() % 60, 'a'), "pw", "");
            break;
        case 1:
            // Asked before the call, because a completed connection may start the deferred login
            // and so change the answer.
            starts = hub->HasDeferredLogin();
            connection.ConnectionComplete(hub->GetConnectionId());
            break;
        case 2:
            connection.ConnectionError(hub->GetConnectionId());
            break;
        case 3:
            // Either the hub's current connection or the fixed number 77, for a drop that may
            // concern some other connection.
            connection.ConnectionDrop(byte() % 2 ? hub->GetConnectionId() : 77);
            break;
        case 4: {
            MESSAGE::LoginService::LoginInfos reply;
            const int avatars = byte() % 4;
            // The widening comes before the shift: 65535 << 20 is 68718428160, more than 32 bits
            // hold. Equal keys fall on the same entry, so there may be fewer avatars than the
            // count.
            for (int i = 0; i < avatars; ++i)
                reply.avatars[word()].currentZone = static_cast<std::int64_t>(word()) << 20;
            // Builds a three-letter code such as "DEW" for remainder 3, with any byte as its
            // version.
            if (byte() % 2)
                reply.serviceVersions[std::string(1, static_cast<char>('A' + byte() % 26)) + "EW"] = byte();
            login.HandleAuthentication(reply);
            break;
        }
        case 5:
            login.LoginError(correlator(), byte() % 24);
            break;
        case 6:
            login.HandleRequestTimeout(correlator());
            break;
        case 7:
            login.AvatarCharacteristicsReceived(correlator());
            break;
        case 8:
            login.AvatarCharacteristicsFailed(correlator(), byte());
            break;
        case 9:
            login.HandleMatrixInfo(correlator(), "id", "matrix");
            break;
        case 10:
            login.ReplyMatrixValues("values");
            break;
        case 11: {
            MESSAGE::LoginService::OnHoldInfo info;
            // Position and queue size are drawn independently, so a position beyond the end of the
            // queue is possible.
            info.position = word();
            info.queueSize = word();
            info.waitingTime = word() * 997u;
            login.HandleOnHold(info);
            break;
        }
        case 12:
            login.RequestSelectAvatar(byte() % 3);
            break;
        case 13:
            login.CancelLoginRequest();
            break;
        case 14:
            login.RequestUpdateAvatarList();
            break;
        default:
            // The new state stays for the events that follow, so logins are also tried while the
            // connection is down.
            hub->SetConnectionUp(byte() % 2 != 0);
            break;
        }
        // The difference counts the calls made by this one event. Two are always wrong, and one is
        // wrong when no login ran before it and the event could not start one.
        const double ended = Completions() - before;
        // At most one end a login, and only of one that ran (or just began).
        if (ended > 1 || (ended == 1 && !wasRunning && !starts))
            __builtin_trap();
    }
    // Whatever is left ends now, once.
    const bool running = login.IsLoginRunning();
    const double before = Completions();
    // Cancelling must be silent: the counter keeps its value while the login stops running.
    login.CancelLoginRequest();
    // The deferred login is only looked at when one was running, in which case the cancel must
    // have dropped it as well.
    if (Completions() != before || login.IsLoginRunning() || (running && hub->HasDeferredLogin()))
        __builtin_trap();
    return 0;
}
