/*
 * Turns member records, list ids and list states into text for the P2P logger. The functions that
 * have to assemble text for a debug line ask DebugOn first, while those with a single id go
 * straight to the log macro. LogConnectToP2PServer also writes at info level and so has a check of
 * its own.
 */
#include "library/dev/src/p2p/LogUtils.h"

#include <sstream>
#include <string>

#include <ace/INET_Addr.h>

#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/P2pLog.h"

namespace P2P {

namespace {

// Each id followed by one blank.
std::string IdsText(const std::list<std::uint32_t>& ids)
{
    std::ostringstream text;
    for (const std::uint32_t id : ids)
        text << id << ' ';
    return text.str();
}

// A host-order address as dotted text.
std::string DottedAddress(std::uint32_t address)
{
    // Only the address matters here, so the port is 0.
    const ACE_INET_Addr inet(static_cast<u_short>(0), static_cast<ACE_UINT32>(address));
    char text[INET_ADDRSTRLEN] = {0};
    // A null result means the conversion failed; the plain decimal number is logged instead.
    if (!inet.get_host_addr(text, sizeof text))
        return std::to_string(address);
    return text;
}

// Asked before any text is put together, so a call with debug off builds no strings.
bool DebugOn()
{
    return GetLogger()->isDebugEnabled();
}

} // namespace

void LogConnectToP2PServer(const ClientInfo& info)
{
    // Built ahead of the level check because both the info text and the debug line use it.
    const std::string ids = IdsText(info.diffusionLists);
    if (GetLogger()->isInfoEnabled()) {
        std::ostringstream text;
        text << "Sending my ClientInfo to the server\n"
             << "  Server streamId (could be null): " << info.serverStreamId << "\n"
             << "  Local Address: " << DottedAddress(info.localAddress) << "\n"
             << "  Listening port: " << info.listeningPort << "\n"
             << "  Ip Address (could be null): " << DottedAddress(info.ipAddress) << "\n"
             << "  Diffusion list: " << ids;
        SYS_LOG_INFO(GetLogger(), "LogUtils", "%s", text.str().c_str());
    }
    SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Connecting to P2P diffusionList ( %s ) ", ids.c_str());
}

void LogAddDiffusionList(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Adding diffusion list ( %u)", id);
}

void LogAddDiffusionList(const std::list<std::uint32_t>& ids)
{
    // The blank after each id closes the gap before the bracket: ids 3 and 7 give "( 3 7 )", and
    // no ids give "( )".
    if (DebugOn())
        SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Adding diffusion list ( %s)", IdsText(ids).c_str());
}

void LogRemoveDiffusionList(std::uint32_t id)
{
    SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Removing diffusion list ( %u)", id);
}

void LogRemoveDiffusionList(const std::list<std::uint32_t>& ids)
{
    if (DebugOn())
        SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Removing diffusion list ( %s)", IdsText(ids).c_str());
}

void LogClientDiffList(const ClientInfo& info)
{
    if (DebugOn())
        SYS_LOG_DEBUG(GetLogger(), "LogUtils", "Client[%u] diffusion list ( %s)", info.serverStreamId,
                      IdsText(info.diffusionLists).c_str());
}

void LogAddClient(const ClientInfo& info)
{
    if (!DebugOn())
        return;
    std::ostringstream text;
    text << "Adding new P2P client:  serverStreamId:" << info.serverStreamId << ":"
         << "  addr:" << DottedAddress(info.ipAddress) << ":"
         << "  listenginPort:" << info.listeningPort << ":"
         << "  to the diffusionList ( " << IdsText(info.diffusionLists) << " ):";
    // Passed as an argument to "%s", since the macro takes a printf-style format and the text is
    // data.
    SYS_LOG_DEBUG(GetLogger(), "LogUtils", "%s", text.str().c_str());
}

void LogStateOf(const DiffusionListState& state)
{
    if (!DebugOn())
        return;
    std::ostringstream text;
    // List 5 with members 10 and 11 and no server gives "DiffListState: { 5 -> 10 11 ,  | 0:0}".
    text << "DiffListState: { ";
    for (const auto& entry : state.GetAllMembers()) {
        text << entry.first << " -> ";
        if (entry.second.empty())
            text << "<empty> , ";
        // Shows only the first value of each pair, the member's serverStreamId.
        for (const DiffusionListState::MemberPair& member : entry.second)
            text << member.first << ' ';
        if (!entry.second.empty())
            text << ", ";
    }
    // The server's address appears as a decimal number here, not dotted as in LogAddClient.
    text << " | " << state.GetBroadcastServer().ipAddress << ":" << state.GetBroadcastServer().port << "}";
    SYS_LOG_DEBUG(GetLogger(), "LogUtils", "%s", text.str().c_str());
}

} // namespace P2P
