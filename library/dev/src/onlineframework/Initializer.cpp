/*
 * Starts the online side and later lets go of its script references. Initialize brings up the
 * network layer before the probe uses its protocol, then hands the global Lua state to the hub's
 * mission handler. The two configured server names decide whether the probe listens on loopback or
 * on every address. The port found is not kept, and a probe without success does not stop the
 * start.
 */
#include "library/dev/src/onlineframework/Initializer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <ace/INET_Addr.h>
#include <ace/Reactor.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/ServerConfigComponent.h"

#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/ServerNetworkInterface.h"
#include "library/dev/src/npc/client/MeridelRequestHandler.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OnlineFramework {

bool Initializer::Initialize(GAF::GameInitializer& initializer)
{
    NET::Initialize();
    const GAF::ServerConfigComponent& servers = initializer.GetServerConfig();
    // Both hosts must be loopback; a single one elsewhere makes the probe listen on every address.
    ProbeUdpPort(kFirstUdpPort,
                 IsLoopbackHost(servers.GetServerName()) && IsLoopbackHost(servers.GetTimeServerName()));
    OnlineClient* const hub = OnlineClient::GetInstance();
    hub->GetMissionRequestHandler().SetLuaState(LUA::GetGlobalState());
    return true;
}

void Initializer::Release()
{
    // With no hub there is nothing to release.
    if (OnlineClient* const hub = OnlineClient::PeekInstance())
        hub->ReleaseScriptReferences();
}

// Bounded: past 65535 the port number would wrap and the probe never end.
std::uint16_t Initializer::ProbeUdpPort(std::uint16_t first, bool loopbackOnly)
{
    NET::ServerNetworkInterface probe(ACE_Reactor::instance());
    NET::Protocol* const protocol = NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    for (std::uint32_t port = first; port <= 65535; ++port) {
        // Port 0 asks the system to pick a port, and here it is also the failure result.
        if (port == 0)
            continue;
        // A taken port is passed over unreported.
        if (!NET::ServerNetworkInterface::IsUdpPortFree(static_cast<std::uint16_t>(port), loopbackOnly))
            continue;
        // Both constants are in host byte order; this ACE constructor converts them itself.
        ACE_INET_Addr address(static_cast<u_short>(port), loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
        // A port that passed the check can still fail to open, in which case the loop tries the
        // next one.
        if (probe.ListenUDP(address, protocol, 0))
            return static_cast<std::uint16_t>(port);
    }
    SYS_LOG_WARN(GetLogger(), "Initializer", "No UDP port could be opened from %u to 65535", unsigned(first));
    return 0;
}

bool Initializer::IsLoopbackHost(const std::string& host)
{
    if (host.empty())
        return true;
    // Every address the name stands for must be a loopback one; a name that
    // does not resolve reaches no network either.
    addrinfo hints{};
    // Asks for IPv4 and IPv6 alike, so that the loop below sees both kinds.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return true;
    bool loopback = true;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET) {
            const auto* const v4 = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
            loopback = loopback && (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
        } else if (entry->ai_family == AF_INET6) {
            const auto* const v6 = reinterpret_cast<const sockaddr_in6*>(entry->ai_addr);
            loopback = loopback && IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
        }
    }
    freeaddrinfo(found);
    return loopback;
}

} // namespace OnlineFramework
