#include "library/dev/src/net/AddressUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include "library/dev/src/net/NetLog.h"
#include "library/dev/src/sys/GarbageCollector.h"

namespace NET {

namespace {

const int kMaxAnswerSize = 65536;

struct Adapter
{
    std::vector<std::string> addresses;
    std::vector<unsigned char> hardwareAddress;
};

// The adapters in the order the system lists them, by name.
bool ListAdapters(std::vector<Adapter>& adapters)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    std::map<std::string, std::size_t> byName;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !entry->ifa_name)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_PACKET)
            continue;
        const auto inserted = byName.emplace(entry->ifa_name, adapters.size());
        if (inserted.second)
            adapters.emplace_back();
        Adapter& adapter = adapters[inserted.first->second];
        if (family == AF_INET) {
            char text[INET_ADDRSTRLEN];
            const sockaddr_in* const address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if (inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                adapter.addresses.emplace_back(text);
        } else {
            const sockaddr_ll* const link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            const std::size_t length = std::min<std::size_t>(link->sll_halen, sizeof link->sll_addr);
            adapter.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
        }
    }
    freeifaddrs(list);
    return true;
}

} // namespace

std::vector<ACE_INET_Addr> ResolveHostAddresses(const std::string& hostName, unsigned short port)
{
    std::vector<ACE_INET_Addr> addresses;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // One entry an address, not one a socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (getaddrinfo(hostName.c_str(), nullptr, &hints, &answer) != 0)
        return addresses;
    for (const addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family != AF_INET || !entry->ai_addr)
            continue;
        const sockaddr_in* const address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        addresses.emplace_back(port, ntohl(address->sin_addr.s_addr));
    }
    freeaddrinfo(answer);
    return addresses;
}

std::string GetTXTRecordFromDNS(const std::string& domain)
{
    const auto logFailure = [&domain](int code) {
        SYS_LOG_ERROR(GetLogger(), "AddressUtils",
                      "GetTXTRecordFromDNS: DNS query for domain%s failed with errorCode :%d", domain.c_str(), code);
    };
    struct __res_state state;
    std::memset(&state, 0, sizeof state);
    std::string text;
    if (res_ninit(&state) != 0) {
        logFailure(errno);
        return text;
    }
    SYS::ByteBuffer answer(kMaxAnswerSize);
    const int size = res_nquery(&state, domain.c_str(), ns_c_in, ns_t_txt, answer.data(), int(answer.size()));
    if (size < 0) {
        logFailure(state.res_h_errno);
    } else if (!ParseTXTRecords(answer.data(), std::min(size, int(answer.size())), text)) {
        logFailure(errno);
        text.clear();
    }
    res_nclose(&state);
    return text;
}

bool ParseTXTRecords(const unsigned char* answer, int size, std::string& text)
{
    ns_msg message;
    if (ns_initparse(answer, size, &message) != 0)
        return false;
    const int count = ns_msg_count(message, ns_s_an);
    for (int i = 0; i < count; ++i) {
        ns_rr record;
        if (ns_parserr(&message, ns_s_an, i, &record) != 0)
            return false;
        if (ns_rr_type(record) != ns_t_txt || ns_rr_rdlen(record) == 0)
            continue;
        // Character strings: a length byte, then that many bytes.
        const unsigned char* const data = ns_rr_rdata(record);
        const std::size_t available = ns_rr_rdlen(record) - 1u;
        const std::size_t length = std::min<std::size_t>(data[0], available);
        text.append(reinterpret_cast<const char*>(data + 1), length);
    }
    return true;
}

std::uint64_t GetMacAddressForIp(const ACE_INET_Addr& address)
{
    std::vector<Adapter> adapters;
    if (!ListAdapters(adapters)) {
        SYS_LOG_ERROR(GetLogger(), "AddressUtils", "GetAdaptersInfo failed.");
        return 0;
    }
    for (const Adapter& adapter : adapters) {
        if (!ContainIp(address, adapter.addresses))
            continue;
        std::uint64_t packed = 0;
        for (const unsigned char byte : adapter.hardwareAddress)
            packed = (packed << 8) | byte;
        return packed;
    }
    return 0;
}

std::string HostPort(const ACE_INET_Addr& address)
{
    const char* const host = address.get_host_addr();
    return std::string(host ? host : "") + ":" + std::to_string(address.get_port_number());
}

bool ContainIp(const ACE_INET_Addr& address, const std::vector<std::string>& adapterAddresses)
{
    char text[256];
    if (address.addr_to_string(text, sizeof text - 1) != 0) {
        SYS_LOG_ERROR(GetLogger(), "AddressUtils", "ACE_Inet::addr_to_string failed");
        return false;
    }
    text[sizeof text - 1] = 0;
    std::string numeric(text);
    numeric = numeric.substr(0, numeric.find(':'));
    for (const std::string& candidate : adapterAddresses)
        if (candidate == numeric)
            return true;
    return false;
}

} // namespace NET
