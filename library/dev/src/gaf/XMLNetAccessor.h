#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/xml/NetAccessor.h"

class SYS_File;

namespace GAF {

class DownloadResult;

// The bytes of a finished download, for the parser: the cache file when the
// body is on disk, else the body in memory.
class XMLStream : public XML::Stream
{
public:
    // Takes the result over.
    explicit XMLStream(const DownloadResult* result);
    ~XMLStream() override;
    XMLStream(const XMLStream&) = delete;
    XMLStream& operator=(const XMLStream&) = delete;

    std::uint64_t GetPosition() const override { return position; }
    std::size_t Read(std::uint8_t* buffer, std::size_t maxBytes) override;

private:
    const DownloadResult* result;
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::uint32_t position = 0;
    SYS_File* file = nullptr;
};

// Serves the parser's HTTP URLs through the program's downloader, so that
// they use its proxy, cache and language. Opens are serialised: the handlers
// of one download write the accessor's last result.
class XMLNetAccessor : public XML::NetAccessor, public DownloadOwner
{
public:
    XMLNetAccessor() = default;
    ~XMLNetAccessor() override;

    XML::Stream* Open(const std::string& url) override;

private:
    std::mutex openMutex;
    const DownloadResult* lastResult = nullptr;
};

} // namespace GAF
