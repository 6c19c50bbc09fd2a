#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/net/Protocol.h"

namespace NET {

// Where one complete HTTP message ends in a receive buffer.
class HttpParser
{
public:
    // Total bytes of the first complete message, 0 when more are needed, -1
    // (and a WARN) when it carries no usable length or a message would be
    // larger than maxSize.
    static int ParseBuffer(const char* buffer, unsigned int length, unsigned int& headerLength,
                           unsigned int& bodyLength);
    static int ParseBuffer(const char* buffer, unsigned int length, unsigned int& headerLength,
                           unsigned int& bodyLength, unsigned int maxSize);
    // The header part alone: its length or -1; the body length from
    // Content-Length, or up to a second empty line.
    static int ParseHeader(const char* buffer, unsigned int length, unsigned int& bodyLength, bool logMissingHeader);
};

// Packets carried as HTTP/1.1: each outgoing one a POST request whose body
// is the session header and application layer, each incoming one a
// response with the same body, so that they pass web proxies.
class Http_TransportProtocol : public TransportProtocol
{
public:
    // proxyForm puts the absolute URL in the request line. Incoming messages
    // above maxPacketSize bytes are refused: the client-server streams take
    // no more.
    Http_TransportProtocol(const std::string& host, std::uint16_t port, bool proxyForm, const std::string& path,
                           unsigned int maxPacketSize = 0x20000);

    unsigned int GetHeaderSize(const TransportLayer& layer, unsigned int payloadSize) const override;
    // The trailer: none.
    unsigned int GetCountedHeaderSize(const TransportLayer& layer) const override;
    bool IsValid(const char* buffer, unsigned int size) const override;
    // One request or reply a stream: after bad bytes nothing on it can be read.
    bool EndsStreamOnBadInput() const override { return true; }
    // kUnusableLength for a message without usable length.
    unsigned int GetPacketSize(const char* buffer, unsigned int size) const override;
    int Read(const char* buffer, unsigned int size, std::unique_ptr<TransportLayer>& out) const override;
    int GeneratePacketInBuffer(const TransportLayer& layer, unsigned int payloadSize, char* out,
                               unsigned int room) const override;

    const std::string& GetHeaderTemplate() const { return headerTemplate; }
    bool BufferContainsValidData(const char* buffer, unsigned int size) const { return IsValid(buffer, size); }

private:
    std::string BuildHeader(const TransportLayer& layer, unsigned int payloadSize) const;

    std::string host;
    std::uint16_t port;
    bool proxyForm;
    std::string path;
    std::string headerTemplate;
    unsigned int maxPacketSize;
};

} // namespace NET
