#pragma once

#include <cstdint>
#include <istream>

namespace SYS {

// The user owning the process at the other end of a TCP connection made over
// IPv4 loopback, as the kernel's socket table tells it (/proc/net/tcp): the
// connected socket whose local end is the peer's address and whose remote end
// is ours. False when the peer is not on loopback, or its socket is not (or
// no longer) in the table; a caller that admits only its own user refuses then.
bool FindLoopbackPeerUser(int connectedSocket, uint32_t& uid);

// The table search: the uid of the live connection from local to remote in a
// text laid out as /proc/net/tcp. Addresses in network byte order (as in
// sockaddr_in), ports in host order.
bool FindTcpConnectionUser(std::istream& table, uint32_t localAddress, uint16_t localPort, uint32_t remoteAddress,
                           uint16_t remotePort, uint32_t& uid);

} // namespace SYS
