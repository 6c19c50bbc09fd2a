#include "library/dev/src/sys/LoopbackPeer.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "library/dev/src/sys/FileStream.h"

namespace SYS {

namespace {

// Kernel states of a socket whose owner is still known. A socket in
// TIME_WAIT, a listener's request and a listener print a uid that is not
// the connecting process's.
bool HasOwner(unsigned long state)
{
    switch (state) {
    case 0x01: // established
    case 0x04: // fin wait 1
    case 0x05: // fin wait 2
    case 0x08: // close wait
    case 0x0B: // closing
        return true;
    default:
        return false;
    }
}

// "0100007F:06A8": the kernel prints the stored address word (network order)
// as a number of this machine's order, and the port in host order.
bool ParseEndpoint(const std::string& text, uint32_t& address, uint16_t& port)
{
    if (text.size() != 13 || text[8] != ':')
        return false;
    char* end = nullptr;
    const std::string addressText = text.substr(0, 8);
    const std::string portText = text.substr(9);
    const unsigned long parsedAddress = std::strtoul(addressText.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    const unsigned long parsedPort = std::strtoul(portText.c_str(), &end, 16);
    if (*end != '\0')
        return false;
    address = static_cast<uint32_t>(parsedAddress);
    port = static_cast<uint16_t>(parsedPort);
    return true;
}

} // namespace

bool FindTcpConnectionUser(std::istream& table, uint32_t localAddress, uint16_t localPort, uint32_t remoteAddress,
                           uint16_t remotePort, uint32_t& uid)
{
    std::string line;
    std::getline(table, line); // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, owner;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> owner))
            continue;
        uint32_t address = 0, otherAddress = 0;
        uint16_t port = 0, otherPort = 0;
        if (!ParseEndpoint(local, address, port) || !ParseEndpoint(remote, otherAddress, otherPort))
            continue;
        if (address != localAddress || port != localPort || otherAddress != remoteAddress || otherPort != remotePort)
            continue;
        char* end = nullptr;
        const unsigned long stateValue = std::strtoul(state.c_str(), &end, 16);
        if (*end != '\0' || !HasOwner(stateValue))
            continue;
        const unsigned long long ownerValue = std::strtoull(owner.c_str(), &end, 10);
        if (owner.empty() || *end != '\0' || owner[0] == '-' || ownerValue > UINT32_MAX)
            continue;
        uid = static_cast<uint32_t>(ownerValue);
        return true;
    }
    return false;
}

bool FindLoopbackPeerUser(int connectedSocket, uint32_t& uid)
{
    sockaddr_in peer{}, own{};
    socklen_t peerLength = sizeof peer, ownLength = sizeof own;
    if (::getpeername(connectedSocket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(connectedSocket, reinterpret_cast<sockaddr*>(&own), &ownLength) != 0)
        return false;
    if (peer.sin_family != AF_INET || own.sin_family != AF_INET || (ntohl(peer.sin_addr.s_addr) >> 24) != 127)
        return false;
    InputFileStream table("/proc/net/tcp");
    if (!table.is_open())
        return false;
    // The peer's socket: its local end is the peer's address, its remote end ours.
    return FindTcpConnectionUser(table, peer.sin_addr.s_addr, ntohs(peer.sin_port), own.sin_addr.s_addr,
                                 ntohs(own.sin_port), uid);
}

} // namespace SYS
