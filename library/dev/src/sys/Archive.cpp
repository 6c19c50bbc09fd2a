#include "sys/Archive.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <stdexcept>

#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/iostreams/stream.hpp>

#include "sys/DiskFileSystem.h"
#include "sys/Log.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"

namespace SYS {

namespace {

const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.SYS");

// Tested in this order: XML text may contain anything after its declaration.
const char* const kMagicXml = "<?xml";
const char* const kMagicCompressed = "BINZ";
const char* const kMagicUncompressed = "BINU";
const char* const kMagics[] = {kMagicXml, kMagicCompressed, kMagicUncompressed};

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
    std::streambuf* file;
    bool* failed;
};

} // namespace

IArchive::IArchive(const std::string& path)
    : file(MultiFileSystem::Instance().OpenReadOnlyMem(path)), path(path)
{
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
    SYS_LOG_ERROR(logger, "IArchive", "Loading archive: %s", exception.what());
}

std::unique_ptr<std::istream> IArchive::OpenPayload() const
{
    namespace io = boost::iostreams;
    if (!file)
        throw std::runtime_error("cannot open '" + path + "'");

    static const char kNoData = 0;
    const char* begin = file->GetData();
    const char* end = file->GetDataEnd();
    if (!begin) {
        begin = &kNoData;
        end = &kNoData;
    } else {
        begin += payloadOffset;
    }

    if (!compressed)
        return std::make_unique<io::stream<io::array_source>>(begin, end);
    auto chain = std::make_unique<io::filtering_istream>();
    chain->push(io::zlib_decompressor(ZlibParams()));
    chain->push(io::array_source(begin, end));
    return chain;
}

ArchiveWriter::ArchiveWriter(const std::string& path)
{
    auto buffer = std::make_shared<std::filebuf>();
    if (buffer->open(path, std::ios::out | std::ios::binary | std::ios::trunc))
        file = buffer;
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
    if (!streamed || writeFailed || file->pubsync() != 0)
        throw std::runtime_error("cannot write the archive file");
}

} // namespace SYS
