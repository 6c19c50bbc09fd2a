#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

#include "library/dev/src/sys/GarbageCollector.h"

class SYS_MemFile;

namespace SYS {

// The payload of an archive container, wholly in memory (borrowed from the
// file, or inflated from it). The readers bound every stored length and count
// by the bytes it has left, so a corrupt field cannot become a huge allocation.
class ArchivePayload : public std::istream
{
public:
    ArchivePayload(const char* begin, const char* end);
    explicit ArchivePayload(PointerFreeString inflated);
    ArchivePayload(const ArchivePayload&) = delete;
    ArchivePayload& operator=(const ArchivePayload&) = delete;

    std::size_t Remaining() const { return buffer.Remaining(); }

private:
    class Buffer : public std::streambuf
    {
    public:
        void Set(const char* begin, const char* end)
        {
            setg(const_cast<char*>(begin), const_cast<char*>(begin), const_cast<char*>(end));
        }
        std::size_t Remaining() const { return std::size_t(egptr() - gptr()); }
    };

    PointerFreeString storage; // inflated file contents: not for the collector to scan
    Buffer buffer;
};

// Reader of the archive container: one object graph written with Boost
// serialization, as an XML archive ("<?xml"), a zlib-compressed binary archive
// ("BINZ") or an uncompressed binary archive ("BINU" or no magic). The kind is
// picked from the first bytes of the file. Load() lives in
// "sys/ArchiveSerialization.h" so that only its callers pay for Boost's
// archive headers.
class IArchive
{
public:
    // Opens the file read-only through the multi file system.
    explicit IArchive(const std::string& path);
    ~IArchive();
    IArchive(const IArchive&) = delete;
    IArchive& operator=(const IArchive&) = delete;

    // The file is at least as long as the magic and begins with it.
    bool HasPrefix(const char* magic) const;

    // Fills `object`, read as the item `rootName` of an XML archive; false
    // (logged) on any error of the container or the archive.
    template <class T>
    bool Load(T& object, const char* rootName);

    // Run right where the load failed: errno is still the load's.
    void HandleException(const std::exception& exception) const;

    bool IsXml() const { return xml; }
    bool IsCompressed() const { return compressed; }
    uint32_t GetPayloadOffset() const { return payloadOffset; }

private:
    // The bytes from the payload offset on, inflated for "BINZ"; throws when
    // there is no file or the zlib stream is damaged.
    std::unique_ptr<ArchivePayload> OpenPayload() const;

    std::unique_ptr<SYS_MemFile> file;
    uint32_t payloadOffset = 0;
    bool xml = false;
    bool compressed = false;
    std::string path;
};

// Writer of the XML and the compressed binary kinds (and of uncompressed
// binary archives without magic). Save() lives in "sys/ArchiveSerialization.h".
class ArchiveWriter
{
public:
    // Creates or truncates the file on disk.
    explicit ArchiveWriter(const std::string& path);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // Either flag set to true clears the other: XML is never compressed.
    void SetXml(bool value);
    void SetCompressed(bool value);

    template <class T>
    bool Save(const T& object, const char* rootName);

private:
    // The chain the archive writes to ("BINZ" already written for the
    // compressed kind); throws when the file could not be opened.
    std::unique_ptr<std::ostream> OpenPayload();
    // Flushes the compressor's last block and the file; throws on a write error.
    void ClosePayload(std::ostream& payload);

    std::shared_ptr<std::streambuf> file;
    bool xml = false;
    bool compressed = false;
    bool writeFailed = false; // set by the end of the chain
};

} // namespace SYS
