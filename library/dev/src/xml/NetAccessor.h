#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace XML {

// Bytes of a document the parser fetches over the network.
class Stream
{
public:
    virtual ~Stream();
    virtual std::uint64_t GetPosition() const = 0;
    // Up to maxBytes into buffer; the count read, 0 at the end.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t maxBytes) = 0;
};

// The program's way to fetch an HTTP URL for the parser (DTDs and entities of
// documents read from files).
class NetAccessor
{
public:
    virtual ~NetAccessor();
    // url is UTF-8; null when it cannot be fetched. The caller deletes the stream.
    virtual Stream* Open(const std::string& url) = 0;
};

} // namespace XML
