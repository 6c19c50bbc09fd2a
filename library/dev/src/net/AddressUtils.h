#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>

namespace NET {

// Every IPv4 address of the host, each with `port`; empty when the look-up fails.
std::vector<ACE_INET_Addr> ResolveHostAddresses(const std::string& hostName, unsigned short port);

// The first string of every TXT record of the domain, joined in answer
// order; empty (after an error line) when the query fails.
std::string GetTXTRecordFromDNS(const std::string& domain);
// The same over an answer already received; false when it does not parse.
bool ParseTXTRecords(const unsigned char* answer, int size, std::string& text);

// The hardware address of the first adapter holding the address, first byte
// most significant; 0 when no adapter holds it.
std::uint64_t GetMacAddressForIp(const ACE_INET_Addr& address);
// "host:port" of an address, for the log.
std::string HostPort(const ACE_INET_Addr& address);
// Whether the address, without its port, is one of the texts.
bool ContainIp(const ACE_INET_Addr& address, const std::vector<std::string>& adapterAddresses);

} // namespace NET
