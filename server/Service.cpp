#include "server/Service.h"

#include "library/dev/src/net/Message.h"

namespace BriskServer {

bool Request::FromPacket(const NET::Message& packet, std::uint32_t index, Request& out)
{
    const auto& messages = packet.GetApplicationLayer().GetMessages();
    if (index >= messages.size())
        return false;
    const NET::SessionLayer& session = packet.GetSessionLayer();
    Request request;
    request.type = messages[index].first;
    request.flags = session.GetFlags();
    if (session.HasFlag(NET::SessionLayer::kServiceCodeFlag))
        request.serviceCode.assign(session.GetServiceCode(), 3);
    request.hasCorrelator = session.HasFlag(NET::SessionLayer::kCorrelatorFlag);
    request.correlator = session.GetCorrelator();
    request.body = messages[index].second;
    out = request;
    return true;
}

bool NeedsSelectedAvatar(const std::string& code)
{
    // Zone codes are 'Z' and the zone id's two bytes (zone management "ZMT"
    // among them); chat is "MEW"; lobbies and matches go through "GSR".
    if (code.size() == 3 && code[0] == 'Z')
        return true;
    // Game-server and match codes: "SS" or "MS" and a letter.
    if (code.size() == 3 && (code[0] == 'S' || code[0] == 'M') && code[1] == 'S' && code[2] >= 'a' && code[2] <= 'z')
        return true;
    return code == "MEW" || code == "GSR";
}

std::string DescribeCode(const std::string& code)
{
    bool printable = code.size() == 3;
    for (const char c : code)
        printable = printable && c >= 0x21 && c <= 0x7E;
    if (printable)
        return code;
    if (code.find_first_not_of('\0') == std::string::npos)
        return "(none)";
    char bytes[3] = {0, 0, 0};
    for (std::size_t i = 0; i < code.size() && i < 3; ++i)
        bytes[i] = code[i];
    return NET::DescribeServiceCode(bytes);
}

} // namespace BriskServer
