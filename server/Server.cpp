/*
 * Builds the whole server, binds its ports and runs it as a loop of short passes. Server owns the
 * session table, the world, the games, the router and the main, clock and HTTP interfaces; a
 * message read by the reactor is queued, handled in RunOnce through dispatcher and router, and
 * answered through the sender. Listen must succeed before WriteClientFiles or GetReadyLine, which
 * report the bound ports. A stream's end passes through StreamClosed, which clears what the other
 * parts hold of it, until Stop takes the handler off and closes everything.
 */
#include "server/Server.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <ace/Select_Reactor.h>
#include <ace/Thread.h>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/ConnectedEventHandler.h"
#include "library/dev/src/net/PacketQueue.h"
#include "server/ClockServer.h"
#include "server/CommunityServices.h"
#include "server/LoginService.h"
#include "server/OfflineFiles.h"
#include "server/ProxyService.h"
#include "server/ServerLog.h"

namespace BriskServer {

namespace {

const std::uint32_t kServerBufferSize = 131072;
// Port 0: how many system-chosen TCP ports are tried for a free UDP twin.
const int kPortAttempts = 64;

// Streams beyond the session limits are closed at accept.
class SessionLimit : public NET::AcceptHandler
{
public:
    explicit SessionLimit(std::function<bool()> admit) : admit(std::move(admit)) {}
    bool Accept(const ACE_INET_Addr&) override { return admit(); }

private:
    std::function<bool()> admit;
};

// Framing added to the bodies of a packet, at most.
const std::uint32_t kPacketOverhead = 64;

// An upper estimate, used to decide whether a message still fits in a stream's output: two bodies
// of 100 and 20 bytes give 64 + 108 + 28 = 200. The sum is kept in 64 bits and capped, so a huge
// message cannot wrap round to a small size.
std::uint32_t EstimatePacketSize(const NET::Message& message)
{
    std::uint64_t size = kPacketOverhead;
    for (const NET::ApplicationLayer::Entry& entry : message.GetApplicationLayer().GetMessages())
        size += entry.second.GetSize() + 8;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
}

} // namespace

// The services keep references into the context, so what it refers to must outlive the router. The
// proxy, lobby and match services are added only when their back end or games are given.
void AddServices(RequestRouter& router, const ServiceContext& context)
{
    router.AddService(std::make_unique<LoginService>(context.data, context.randomness, context.sessions, context.key));
    // This must be the code LoginService returns from GetCode, because the router looks the
    // registrar up by it.
    router.SetPartitionRegistrar("LIS");
    router.AddService(std::make_unique<AvatarService>(context.data));
    router.AddService(std::make_unique<FriendService>(context.data));
    router.AddService(std::make_unique<NotificationService>());
    router.AddService(std::make_unique<NPCService>());
    router.AddService(std::make_unique<GroupService>(context.sessions));
    router.AddService(std::make_unique<ZoneService>(context.data, context.world));
    router.AddService(std::make_unique<ChatService>(context.world));
    // One class serves both codes, each with an instance of its own.
    router.AddService(std::make_unique<EquipmentService>(context.data, "INV"));
    router.AddService(std::make_unique<EquipmentService>(context.data, "VEH"));
    if (context.backEnd)
        router.AddService(std::make_unique<ProxyService>(*context.backEnd));
    if (context.games) {
        router.AddService(std::make_unique<LobbyService>(*context.games));
        router.AddService(std::make_unique<MatchService>(*context.games, &context.world));
    }
}

MainInterface::MainInterface(ACE_Reactor* reactor, SessionTable& sessions_)
    : NET::NetworkInterface(reactor, kServerBufferSize, kServerBufferSize)
    , NET::ServerNetworkInterface(reactor)
    , sessions(sessions_)
{
}

std::uint32_t MainInterface::AddConnectedEventHandler(NET::ConnectedEventHandler* handler,
                                                      const ACE_INET_Addr& address)
{
    // The base class gives out the stream id, so the session can be opened only after it; an id of
    // 0 opens none.
    const std::uint32_t streamId = NET::ServerNetworkInterface::AddConnectedEventHandler(handler, address);
    if (streamId != 0)
        sessions.Open(streamId).connectedAt = NET::GetTime();
    return streamId;
}

void MainInterface::PushMessageToStream(std::uint32_t streamId, NET::Message& message)
{
    // Once a stream is marked, all further messages to it are discarded until it is closed.
    if (overflowing.count(streamId) != 0)
        return;
    const auto* const handler = dynamic_cast<const NET::ConnectedEventHandler*>(GetHandlerOfStream(streamId));
    // The sum is made in 64 bits so that it cannot wrap. Were the maximum 131072, a stream holding
    // 131000 bytes would be marked by a message estimated at 200. A stream without such a handler
    // skips the test.
    if (handler && handler->GetOutputHeld() + std::uint64_t(EstimatePacketSize(message)) > handler->GetMaxOutputSize()) {
        SYS_LOG_WARN(GetLogger(), "Server", "session %u closed: its peer reads nothing and its output is full (%u bytes)",
                     streamId, handler->GetOutputHeld());
        // The stream is only marked here; DropOverflowingStreams closes it later in the pass, once
        // the queued messages have been handled.
        overflowing.insert(streamId);
        return;
    }
    NET::ServerNetworkInterface::PushMessageToStream(streamId, message);
}

void MainInterface::DropOverflowingStreams(NET::CloseHandler* listener)
{
    for (auto id = overflowing.begin(); id != overflowing.end();) {
        const std::uint32_t streamId = *id;
        // Its queued requests are answered (into nothing) first.
        if (GetPacketQueue() && GetPacketQueue()->Count(streamId) != 0) {
            ++id;
            continue;
        }
        id = overflowing.erase(id);
        // The stream may have closed by itself since it was marked, and then there is nobody left
        // to tell.
        if (!IsKnownStream(streamId))
            continue;
        if (listener)
            listener->StreamClosed(streamId);
        CloseConnection(streamId, true);
    }
}

// world and games are built from data, randomness and sessions, so the class must declare those
// members ahead of them. The reactor is told to delete its implementation itself.
Server::Server(const ServerOptions& options_, const CannedData& data_)
    : options(options_)
    , data(data_)
    , randomness(options_.deterministic, options_.seed)
    , sessions(data_.server.sessionLimit)
    , world(data, randomness, sessions)
    , games(data, sessions, options_.GetClockOffset())
    , reactor(new ACE_Select_Reactor, true)
{
    backEnd = std::make_unique<BackEndDispatcher>(data, &sessions);
    AddServices(router, ServiceContext{data, randomness, sessions, key, world, backEnd.get(), &games});
    // The router owns the service and this pointer only borrows it, for the delayed answers. The
    // cast gives null if the code is served by another class, which is why later uses test it.
    proxy = dynamic_cast<ProxyService*>(router.FindService("JPX"));
    // The built-ins (206 answered by 207, 204, 205, ...) come with the interface.
    main = std::make_unique<MainInterface>(&reactor, sessions);
    main->SetCloseHandler(this);
    sender = std::make_unique<InterfaceReplySender>(*main, static_cast<NET::CloseHandler*>(this));
    dispatcher = std::make_unique<RequestDispatcher>(sessions, router, *sender);
    // Comes after the interface is built, since only the types it left empty are filled.
    InstallServiceHandlers(*main, *dispatcher);

    clock = std::make_unique<NET::ServerNetworkInterface>(&reactor);
    // The clock runs on an interface of its own, which ListenOn binds to the UDP port with the
    // main port's number.
    clock->AddMessageHandler(new ClockMessageHandler(clock.get(), options.GetClockOffset()));

    http = std::make_unique<HttpBackEnd>(*backEnd, data.server.basePath + "/net/perform");
}

Server::~Server()
{
    // Harmless after an earlier Stop, which leaves a flag behind.
    Stop();
    http.reset();
    // The interfaces go before the reactor they are registered in.
    clock.reset();
    main.reset();
}

// Binds TCP first and then UDP under the same number, as the client files give one port for both.
// Each failure after the TCP bind stops that listener again, so a failed try leaves nothing bound
// and Listen can call again.
bool Server::ListenOn(std::uint16_t wanted)
{
    ACE_INET_Addr tcp(wanted, "127.0.0.1");
    if (!main->ListenTCP(tcp, 64, nullptr, new SessionLimit([this] { return AdmitStream(); })))
        return false;
    // While searching, a UDP twin another program holds is the next try's
    // business, not an error.
    if (wanted == 0 && !NET::ServerNetworkInterface::IsUdpPortFree(tcp.get_port_number(), true)) {
        main->StopListeningTCP(tcp.get_port_number());
        return false;
    }
    ACE_INET_Addr udp(tcp.get_port_number(), "127.0.0.1");
    if (!clock->ListenUDP(udp, nullptr, 0)) {
        main->StopListeningTCP(tcp.get_port_number());
        return false;
    }
    port = tcp.get_port_number();
    return true;
}

// Always returns false, so that AdmitStream can return its result directly. The limit on warnings
// keeps a flood of connections from filling the log; RunOnce reports how many lines were held
// back.
bool Server::RefuseStream()
{
    if (refusals.Admit(WarningLimit::Clock::now()))
        SYS_LOG_WARN(GetLogger(), "Server", "session limit reached");
    return false;
}

// Decides at accept time. A full table refuses; a free waiting place admits; with the waiting
// places full, a newcomer gets in only at the cost of a session that has passed its login
// deadline.
bool Server::AdmitStream()
{
    if (sessions.IsFull())
        return RefuseStream();
    if (!sessions.IsWaitingFull())
        return true;
    const std::uint64_t now = NET::GetTime();
    const std::uint64_t deadline = data.server.loginDeadlineMs;
    // The first test keeps the unsigned subtraction from wrapping while the clock is still below
    // the deadline. At time 90000 with a deadline of 30000, sessions waiting since 60000 are asked
    // for.
    Session* const overdue = now >= deadline ? sessions.FindOldestWaitingSince(now - deadline) : nullptr;
    if (!overdue)
        return RefuseStream();
    SYS_LOG_WARN(GetLogger(), "Server", "session %u closed: not logged in within %u ms", overdue->id,
                 data.server.loginDeadlineMs);
    // The mark goes on the session before its drop is scheduled, and the newcomer is admitted
    // without waiting for the drop.
    overdue->evicted = true;
    main->ScheduleStreamDrop(overdue->id, this);
    return true;
}

// Loads the data before any port is bound, so bad data fails without opening the server. On false,
// reason says why.
bool Server::Listen(std::string& reason)
{
    const std::string replies = options.dataDir + "/backend.replies";
    std::error_code error;
    // The replies file is optional: when it is absent, or its presence cannot be determined, the
    // server starts without it. A file that is there but does not load is an error.
    if (std::filesystem::exists(replies, error) && !backEnd->LoadReplies(replies, reason))
        return false;
    if (!site.Load(options.dataDir, reason))
        return false;
    // A fixed port gets one try, as repeating it would ask for the same number; port 0 gets a new
    // choice from the system each time.
    const int attempts = options.port == 0 ? kPortAttempts : 1;
    bool bound = false;
    for (int i = 0; i < attempts && !bound; ++i)
        bound = ListenOn(options.port);
    if (!bound) {
        reason = options.port == 0 ? "no free port for both TCP and UDP on 127.0.0.1"
                                   : "port " + std::to_string(options.port) + " cannot be bound on 127.0.0.1";
        return false;
    }
    if (!http->Listen(options.httpPort, reason))
        return false;
    // Has to follow the HTTP listen, because both the port and the base URL are read from the
    // bound HTTP server.
    site.SetAddresses(LaunchSite::Addresses{http->GetPort(), port, port, GetBaseUrl()});
    http->SetSite(&site);
    return true;
}

// Writes the client's files only when a client directory is set, and stops at the first failure
// with the path put before the reason; files written until then stay.
bool Server::WriteClientFiles(std::string& reason) const
{
    if (!options.clientDir.empty()) {
        const std::string keyPath = options.clientDir + "/key.pb";
        if (!WriteFileAtomically(keyPath, key.FormatPublicKey(), reason)) {
            reason = keyPath + ": " + reason;
            return false;
        }
        const std::string path = options.clientDir + "/offline.cfg";
        if (!WriteFileAtomically(path, FormatOfflineConfig(port, port, GetBaseUrl()), reason)) {
            reason = path + ": " + reason;
            return false;
        }
        const std::string launcherPath = options.clientDir + "/launcher-offline.cfg";
        if (!WriteFileAtomically(launcherPath, FormatLauncherConfig(http->GetPort()), reason)) {
            reason = launcherPath + ": " + reason;
            return false;
        }
    }
    // Written last, so a program that waits for this file finds the client's files already in
    // place.
    if (!options.readyFile.empty() && !WriteFileAtomically(options.readyFile, FormatReadyFile(port, port, http->GetPort()), reason)) {
        reason = options.readyFile + ": " + reason;
        return false;
    }
    return true;
}

std::string Server::GetReadyLine() const
{
    const std::string address = "127.0.0.1:" + std::to_string(port);
    return "brisk-server ready main=" + address + " clock=" + address + " http=127.0.0.1:"
           + std::to_string(http->GetPort());
}

std::string Server::GetBaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(http->GetPort()) + data.server.basePath;
}

// A select reactor lets only its owner thread handle events, so the thread that calls RunOnce must
// call this first if it did not build the server.
void Server::ServeFromThisThread()
{
    reactor.owner(ACE_Thread::self());
}

// One pass of the loop: wait for input, then do the timed and queued work. Since it all happens in
// this thread, a slow service delays every stream.
void Server::RunOnce(std::uint32_t maxWaitMs)
{
    // The wait is split into seconds and microseconds: 1500 ms become 1 and 500000.
    ACE_Time_Value wait(maxWaitMs / 1000, (maxWaitMs % 1000) * 1000);
    // An interrupted wait (the stop signal) is an ordinary end of the pass.
    reactor.handle_events(&wait);
    const std::uint64_t now = NET::GetTime();
    sender->CloseDueStreams(now);
    main->Tick(now);
    clock->Tick(now);
    // Messages are handled before overflowing streams are dropped, because a stream is dropped
    // only when nothing of it is left in the queue.
    main->HandleQueuedMessages();
    main->DropOverflowingStreams(this);
    clock->HandleQueuedMessages();
    http->ServeQueued();
    // The time is read afresh, so an answer that fell due while messages were handled goes out in
    // this pass and not in the next.
    if (proxy)
        for (const ProxyService::Due& due : proxy->TakeDue(NET::GetTime()))
            sender->Send(due.streamId, due.request, {due.reply});
    if (const unsigned held = refusals.TakeHeldBack(WarningLimit::Clock::now()))
        SYS_LOG_WARN(GetLogger(), "Server", "session limit reached: %u more streams refused since the last line", held);
    const Replies keepAlives = games.Tick(NET::GetTime());
    // No request stands behind these replies: the empty one adds no correlator or service code,
    // and stream 0 is only the fallback for a reply that names no stream.
    if (!keepAlives.empty())
        sender->Send(0, Request(), keepAlives);
}

void Server::Stop()
{
    // The destructor calls Stop as well, so a second call must do nothing.
    if (stopped)
        return;
    stopped = true;
    http->Stop();
    // The handler is taken off before CloseAll, so that the main interface does not report each
    // closing stream to StreamClosed, which would send exits to peers that are being closed too.
    main->SetCloseHandler(nullptr);
    main->CloseAll();
    clock->CloseAll();
    sessions.CloseAll();
}

void Server::StreamClosed(std::uint32_t streamId)
{
    // A closed stream leaves its instance: the others hear of the exit.
    const Replies exits = world.Forget(streamId);
    if (!exits.empty())
        sender->Send(streamId, Request(), exits);
    // Drops the delayed proxy answers, which would otherwise be sent to a stream that is gone.
    if (proxy)
        proxy->Forget(streamId);
    const Replies left = games.Forget(streamId);
    if (!left.empty())
        sender->Send(streamId, Request(), left);
    // The session goes last: world and games are built on the session table and let go of the
    // stream first.
    sessions.Close(streamId);
}

// A time-out is cleaned up exactly like an ordinary close.
void Server::StreamTimedOut(std::uint32_t streamId)
{
    StreamClosed(streamId);
}

} // namespace BriskServer
