/*
 * Turns a container file into a stream for the archive readers, and a writer's stream back into a
 * file. On reading, the first bytes decide the kind and the payload offset; OpenPayload() then
 * yields one in-memory stream, borrowed from the open file or inflated into storage of its own. On
 * writing, OpenPayload() sets a filter chain on the file buffer and ClosePayload() takes it down
 * and reports errors. Both OpenPayload() functions throw when the constructor got no file.
 */
#include "library/dev/src/sys/Archive.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace SYS {

namespace {

// Tested in this order: XML text may contain anything after its declaration.
const char* const kMagicXml = "<?xml";
const char* const kMagicCompressed = "BINZ";
const char* const kMagicUncompressed = "BINU";
const char* const kMagics[] = {kMagicXml, kMagicCompressed, kMagicUncompressed};

// Reader and writer share these settings, so inflating has the 32 KB window (15 bits) that
// deflating used. With noheader false the stream carries zlib's header and checksum, by which
// damage is noticed.
boost::iostreams::zlib_params ZlibParams()
{
    boost::iostreams::zlib_params params;
    params.level = boost::iostreams::zlib::default_compression;
    params.method = boost::iostreams::zlib::deflated;
    params.window_bits = 15;
    params.mem_level = 8;
    params.strategy = boost::iostreams::zlib::default_strategy;
    params.noheader = false;
    return params;
}

// The end of the writer's chain. A binary output archive flushes its stream in
// its destructor and throws there when that fails, which ends the process; so
// this sink never reports a failure to the chain and records it instead.
class FileSink
{
public:
    typedef char char_type;
    typedef boost::iostreams::sink_tag category;

    FileSink(std::streambuf& file, bool& failed) : file(&file), failed(&failed) {}

    std::streamsize write(const char* bytes, std::streamsize count)
    {
        if (!*failed && file->sputn(bytes, count) != count)
            *failed = true;
        return count;
    }

private:
    // Pointers, because the chain stores a copy of the sink and that copy must still set the
    // writer's own flag. Both targets must outlive the chain.
    std::streambuf* file;
    bool* failed;
};

} // namespace

IArchive::IArchive(const std::string& path)
    : file(MultiFileSystem::Instance().OpenReadOnlyMem(path)), path(path)
{
    // XML keeps offset 0, as its declaration is part of the text to parse. A file without a known
    // magic also keeps 0 and is read as binary from its first byte.
    xml = HasPrefix(kMagics[0]);
    if (xml)
        return;
    if (HasPrefix(kMagics[1])) {
        compressed = true;
        payloadOffset = 4;
    } else if (HasPrefix(kMagics[2])) {
        compressed = false;
        payloadOffset = 4;
    }
}

IArchive::~IArchive() = default;

bool IArchive::HasPrefix(const char* magic) const
{
    if (!file)
        return false;
    const std::size_t length = std::strlen(magic);
    if (file->GetSize() < length)
        return false;
    const char* data = file->GetData();
    return data && std::memcmp(data, magic, length) == 0;
}

void IArchive::HandleException(const std::exception& exception) const
{
    const int systemError = errno;
    std::string text = exception.what();
    // Without a failed system call the suffix is strerror(0) and says nothing.
    const auto* const archiveError = dynamic_cast<const boost::archive::archive_exception*>(&exception);
    const std::string noError = std::string("-") + std::strerror(0);
    if (systemError == 0 && archiveError &&
        archiveError->code == boost::archive::archive_exception::input_stream_error && text.size() > noError.size() &&
        text.compare(text.size() - noError.size(), noError.size(), noError) == 0)
        text.resize(text.size() - noError.size());
    SYS_LOG_ERROR(SysLogger(), "IArchive", "Loading archive: %s", text.c_str());
}

std::unique_ptr<ArchivePayload> IArchive::OpenPayload() const
{
    namespace io = boost::iostreams;
    if (!file)
        throw std::runtime_error("cannot open '" + path + "'");

    // Static, since the payload only borrows its range and outlives this call.
    static const char kNoData = 0;
    const char* begin = file->GetData();
    const char* end = file->GetDataEnd();
    if (!begin) {
        begin = &kNoData;
        end = &kNoData;
    } else {
        // Cannot pass the end: the offset is 4 only when HasPrefix() found the magic, so a 10-byte
        // "BINU" file leaves 6 bytes.
        begin += payloadOffset;
    }
    if (!compressed)
        return std::make_unique<ArchivePayload>(begin, end);

    // Inflated whole first, so that stored lengths can be checked against
    // the real size of the archive.
    io::filtering_istream inflater;
    inflater.push(io::zlib_decompressor(ZlibParams()));
    inflater.push(io::array_source(begin, end));
    // A zlib error inside read() would otherwise only set badbit, and damaged data would pass for
    // the end of the stream.
    inflater.exceptions(std::ios::badbit);
    PointerFreeString inflated;
    char chunk[16384];
    // A short last chunk makes read() fail while gcount() still counts its bytes: 40000 bytes come
    // as 16384, 16384 and 7232, then 0 ends the loop.
    while (inflater.read(chunk, sizeof chunk) || inflater.gcount() > 0)
        inflated.append(chunk, std::size_t(inflater.gcount()));
    return std::make_unique<ArchivePayload>(std::move(inflated));
}

ArchiveWriter::ArchiveWriter(const std::string& path)
{
    file = OpenFileBuffer(path, std::ios::out | std::ios::binary | std::ios::trunc);
    // The disk file system caches directory listings for its case-insensitive look-ups.
    SYS_DiskFileSystem::InvalidateListing(path);
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::SetXml(bool value)
{
    xml = value;
    if (value)
        compressed = false;
}

void ArchiveWriter::SetCompressed(bool value)
{
    compressed = value;
    if (value)
        xml = false;
}

std::unique_ptr<std::ostream> ArchiveWriter::OpenPayload()
{
    namespace io = boost::iostreams;
    if (!file)
        throw std::runtime_error("the archive file could not be created");
    writeFailed = false;
    auto chain = std::make_unique<io::filtering_ostream>();
    if (compressed) {
        // Goes straight to the file, ahead of the compressor, so that the magic stays readable
        // without inflating.
        if (file->sputn(kMagicCompressed, 4) != 4)
            throw std::runtime_error("cannot write the archive magic");
        chain->push(io::zlib_compressor(ZlibParams()));
    }
    chain->push(FileSink(*file, writeFailed));
    return chain;
}

void ArchiveWriter::ClosePayload(std::ostream& payload)
{
    auto& chain = static_cast<boost::iostreams::filtering_ostream&>(payload);
    const bool streamed = chain.good();
    // Closing the chain writes the compressor's last block.
    chain.reset();
    // The flag is read after reset(), since the compressor's last block also passes through the
    // sink. The file buffer may still hold bytes, so a full disk may first show in pubsync().
    if (!streamed || writeFailed || file->pubsync() != 0)
        throw std::runtime_error("cannot write the archive file");
}

ArchivePayload::ArchivePayload(const char* begin, const char* end) : std::istream(nullptr)
{
    // The stream base is built before `buffer` and starts with a null buffer, which sets badbit;
    // rdbuf() attaches the real one and clears that state.
    buffer.Set(begin, end);
    rdbuf(&buffer);
}

ArchivePayload::ArchivePayload(PointerFreeString inflated) : std::istream(nullptr), storage(std::move(inflated))
{
    buffer.Set(storage.data(), storage.data() + storage.size());
    rdbuf(&buffer);
}

} // namespace SYS
