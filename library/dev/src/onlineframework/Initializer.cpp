#include "onlineframework/Initializer.h"

#include <ace/Reactor.h>

#include "lua/GlobalState.h"
#include "net/Network.h"
#include "net/ProtocolRepository.h"
#include "net/ServerNetworkInterface.h"
#include "npc/client/MeridelRequestHandler.h"
#include "onlineframework/OFWLog.h"
#include "onlineframework/OnlineClient.h"

namespace OnlineFramework {

bool Initializer::Initialize(GAF::GameInitializer&)
{
    NET::Initialize();
    ProbeUdpPort(kFirstUdpPort);
    OnlineClient* const hub = OnlineClient::GetInstance();
    hub->GetMissionRequestHandler().SetLuaState(LUA::GetGlobalState());
    return true;
}

void Initializer::Release()
{
    if (OnlineClient* const hub = OnlineClient::PeekInstance())
        hub->ReleaseScriptReferences();
}

// Bounded: past 65535 the port number would wrap and the probe never end.
std::uint16_t Initializer::ProbeUdpPort(std::uint16_t first)
{
    NET::ServerNetworkInterface probe(ACE_Reactor::instance());
    NET::Protocol* const protocol = NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    for (std::uint32_t port = first; port <= 65535; ++port)
        if (port != 0 && probe.ListenUDP(static_cast<std::uint16_t>(port), protocol))
            return static_cast<std::uint16_t>(port);
    SYS_LOG_WARN(GetLogger(), "Initializer", "No UDP port could be opened from %u to 65535", unsigned(first));
    return 0;
}

} // namespace OnlineFramework
