#include "library/dev/src/net/HttpTransportProtocol.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/NetLog.h"

namespace NET {

namespace {

const char kCrLf[] = "\r\n";
const char kEmptyLine[] = "\r\n\r\n";
const char kContentLength[] = "Content-Length";
// Digits enough for any length, blanks before them included.
const std::size_t kLengthFieldLimit = 32;

// The first occurrence of `what` in [begin, end), or end.
const char* FindText(const char* begin, const char* end, const char* what)
{
    return std::search(begin, end, what, what + std::strlen(what));
}

bool StartsWith(const char* buffer, unsigned int size, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(buffer, prefix, length) == 0;
}

// "Bad HTTP response [" lines show at most 256 bytes of the buffer.
std::string DumpStart(const char* buffer, unsigned int size)
{
    return DumpBytes(std::string(buffer, std::min<unsigned int>(size, 257)), 256);
}

std::uint64_t ReadContentLength(const char* header, const char* headerEnd)
{
    const char* const name = FindText(header, headerEnd, kContentLength);
    if (name == headerEnd)
        return 0;
    const char* scan = name + std::strlen(kContentLength) - 1;
    while (scan != headerEnd && *scan != ':' && *scan != '\n')
        ++scan;
    if (scan == headerEnd || *scan != ':')
        return 0;
    const char* const valueBegin = scan + 1;
    const char* valueEnd = valueBegin;
    while (valueEnd != headerEnd && *valueEnd != '\r' && *valueEnd != '\n')
        ++valueEnd;
    // strtoul on a bounded, terminated copy: the buffer itself has no end mark.
    char field[kLengthFieldLimit + 1] = {};
    std::memcpy(field, valueBegin, std::min<std::size_t>(valueEnd - valueBegin, kLengthFieldLimit));
    if (std::strchr(field, '-'))
        return 0;
    return std::strtoull(field, nullptr, 10);
}

} // namespace

int HttpParser::ParseHeader(const char* buffer, unsigned int length, unsigned int& bodyLength, bool logMissingHeader)
{
    const char* const end = buffer + length;
    const char* const emptyLine = FindText(buffer, end, kEmptyLine);
    if (emptyLine == end) {
        if (logMissingHeader)
            SYS_LOG_WARN(GetLogger(), "HttpParser", "No header found, buffer discarded");
        return -1;
    }
    const unsigned int headerLength = static_cast<unsigned int>(emptyLine - buffer) + 4;
    std::uint64_t value = ReadContentLength(buffer, emptyLine);
    if (value == 0) {
        const char* const body = buffer + headerLength;
        const char* const next = FindText(body, end, kEmptyLine);
        value = next == end ? 0 : static_cast<std::uint64_t>(next - body);
    }
    if (value == 0) {
        SYS_LOG_WARN(GetLogger(), "HttpParser", "Missing Content-Length header, buffer discarded");
        return -1;
    }
    if (value > std::numeric_limits<unsigned int>::max() - headerLength) {
        SYS_LOG_WARN(GetLogger(), "HttpParser", "Content-Length %llu too large, buffer discarded",
                     static_cast<unsigned long long>(value));
        return -1;
    }
    bodyLength = static_cast<unsigned int>(value);
    return static_cast<int>(headerLength);
}

int HttpParser::ParseBuffer(const char* buffer, unsigned int length, unsigned int& headerLength,
                            unsigned int& bodyLength)
{
    return ParseBuffer(buffer, length, headerLength, bodyLength, std::numeric_limits<int>::max());
}

int HttpParser::ParseBuffer(const char* buffer, unsigned int length, unsigned int& headerLength,
                            unsigned int& bodyLength, unsigned int maxSize)
{
    if (FindText(buffer, buffer + length, kEmptyLine) == buffer + length)
        return 0;
    const int header = ParseHeader(buffer, length, bodyLength, false);
    if (header < 0)
        return -1;
    headerLength = static_cast<unsigned int>(header);
    const std::uint64_t total = std::uint64_t(headerLength) + bodyLength;
    if (total > maxSize || total > std::uint64_t(std::numeric_limits<int>::max())) {
        SYS_LOG_WARN(GetLogger(), "HttpParser",
                     "HTTP message of %llu bytes above the maximum input size %u, buffer discarded",
                     static_cast<unsigned long long>(total), maxSize);
        return -1;
    }
    return length >= total ? static_cast<int>(total) : 0;
}

Http_TransportProtocol::Http_TransportProtocol(const std::string& host_, std::uint16_t port_, bool proxyForm_,
                                               const std::string& path_, unsigned int maxPacketSize_)
    : host(host_)
    , port(port_)
    , proxyForm(proxyForm_)
    , path(path_)
    , maxPacketSize(maxPacketSize_)
{
    if (proxyForm) {
        headerTemplate = "POST http://" + host;
        if (port != 80)
            headerTemplate += ":" + std::to_string(port);
        headerTemplate += "/";
    } else {
        headerTemplate = "POST /";
    }
    if (!path.empty())
        headerTemplate += path[0] == '/' ? path.substr(1) : path;
    headerTemplate += std::string(" HTTP/1.1") + kCrLf;
    headerTemplate += std::string("Content-Type: application/octet-stream") + kCrLf;
    headerTemplate += std::string("Connection: Keep-Alive, Persist") + kCrLf;
    headerTemplate += std::string("Keep-Alive: 300") + kCrLf;
    headerTemplate += "Host: " + host + ":" + std::to_string(port) + kCrLf;
    headerTemplate += "Content-Length: ";
}

unsigned int Http_TransportProtocol::GetHeaderSize(const TransportLayer& layer, unsigned int payloadSize) const
{
    std::size_t size = headerTemplate.size() + std::to_string(payloadSize).size() + 2;
    for (const auto& option : layer.GetOptions())
        size += option.second.size() + 2;
    return static_cast<unsigned int>(size + 2);
}

unsigned int Http_TransportProtocol::GetCountedHeaderSize(const TransportLayer&) const
{
    return 0;
}

bool Http_TransportProtocol::IsValid(const char* buffer, unsigned int size) const
{
    if (size < 13)
        return true;
    if (StartsWith(buffer, size, "HTTP/1.")) {
        // "200" must begin below offset 13: the first 15 bytes are enough.
        const char* const searched = buffer + std::min<unsigned int>(size, 15);
        if (FindText(buffer, searched, "200") != searched)
            return true;
        SYS_LOG_WARN(GetLogger(), "Http_TransportProtocol", "Bad HTTP response [%s]",
                     DumpStart(buffer, size).c_str());
        return false;
    }
    if (StartsWith(buffer, size, "POST"))
        return true;
    SYS_LOG_WARN(GetLogger(), "Http_TransportProtocol", "Bad HTTP response [%s] discarding ",
                 DumpStart(buffer, size).c_str());
    return false;
}

unsigned int Http_TransportProtocol::GetPacketSize(const char* buffer, unsigned int size) const
{
    unsigned int headerLength = 0, bodyLength = 0;
    const int total = HttpParser::ParseBuffer(buffer, size, headerLength, bodyLength, maxPacketSize);
    return total < 0 ? kUnusableLength : static_cast<unsigned int>(total);
}

int Http_TransportProtocol::Read(const char* buffer, unsigned int size, std::unique_ptr<TransportLayer>& out) const
{
    out = std::make_unique<TransportLayer>();
    unsigned int bodyLength = 0;
    const int header = HttpParser::ParseHeader(buffer, size, bodyLength, true);
    if (header < 0)
        return -1;
    if (std::uint64_t(header) + bodyLength > maxPacketSize) {
        SYS_LOG_WARN(GetLogger(), "Http_TransportProtocol",
                     "HTTP message of %llu bytes above the maximum input size %u, buffer discarded",
                     static_cast<unsigned long long>(std::uint64_t(header) + bodyLength), maxPacketSize);
        return -1;
    }
    out->SetLength(bodyLength);
    return header;
}

std::string Http_TransportProtocol::BuildHeader(const TransportLayer& layer, unsigned int payloadSize) const
{
    std::string header = headerTemplate;
    header += std::to_string(payloadSize);
    header += kCrLf;
    for (const auto& option : layer.GetOptions()) {
        header += option.second;
        header += kCrLf;
    }
    header += kCrLf;
    return header;
}

int Http_TransportProtocol::GeneratePacketInBuffer(const TransportLayer& layer, unsigned int payloadSize, char* out,
                                                   unsigned int room) const
{
    const std::string header = BuildHeader(layer, payloadSize);
    if (room < header.size())
        return -1;
    std::memcpy(out, header.data(), header.size());
    return static_cast<int>(header.size());
}

} // namespace NET
