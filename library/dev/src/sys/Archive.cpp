#include "sys/Archive.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include <boost/archive/archive_exception.hpp>
// The readers are Boost archives of our own type: their templates are
// instantiated here, as the library does for its own archives.
#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>
#include <boost/archive/impl/basic_xml_iarchive.ipp>
#include <boost/archive/impl/xml_iarchive_impl.ipp>
#include <boost/serialization/void_cast.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include "sys/ArchiveSerialization.h"
#include "sys/DiskFileSystem.h"
#include "sys/FileStream.h"
#include "sys/Log.h"
#include "sys/MemFile.h"
#include "sys/MultiFileSystem.h"

namespace SYS {

namespace {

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
        return std::make_unique<ArchivePayload>(begin, end);

    // Inflated whole first, so that stored lengths can be checked against
    // the real size of the archive.
    io::filtering_istream inflater;
    inflater.push(io::zlib_decompressor(ZlibParams()));
    inflater.push(io::array_source(begin, end));
    inflater.exceptions(std::ios::badbit);
    PointerFreeString inflated;
    char chunk[16384];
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

ArchivePayload::ArchivePayload(const char* begin, const char* end) : std::istream(nullptr)
{
    buffer.Set(begin, end);
    rdbuf(&buffer);
}

ArchivePayload::ArchivePayload(PointerFreeString inflated) : std::istream(nullptr), storage(std::move(inflated))
{
    buffer.Set(storage.data(), storage.data() + storage.size());
    rdbuf(&buffer);
}

namespace {
thread_local const ArchiveObjectKeeper* currentKeeper = nullptr;
}

ArchiveObjectKeeper::ArchiveObjectKeeper() : previous(currentKeeper)
{
    currentKeeper = this;
}

ArchiveObjectKeeper::~ArchiveObjectKeeper()
{
    currentKeeper = previous;
}

const ArchiveObjectKeeper* ArchiveObjectKeeper::Current()
{
    return currentKeeper;
}

void CheckArchiveLength(const ArchivePayload& payload, std::size_t length)
{
    if (length > payload.Remaining())
        throw std::length_error("stored length " + std::to_string(length) + " beyond the end of the archive");
}

namespace {

[[noreturn]] void RefuseGraph(const std::string& what)
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::unregistered_class, what.c_str()));
}

} // namespace

int ArchiveGraphCheck::Register(const boost::archive::detail::basic_iserializer& serializer, bool& added)
{
    const auto inserted = classes.emplace(&serializer.get_eti(), int(classes.size()));
    added = inserted.second;
    const int id = inserted.first->second;
    if (added)
        classPointers.push_back(nullptr);
    classPointers[std::size_t(id)] = serializer.get_bpis_ptr();
    return id;
}

void ArchiveGraphCheck::RegisterNew(const boost::archive::detail::basic_pointer_iserializer& serializer,
                                    const char* name)
{
    bool added = false;
    const int id = Register(serializer.get_basic_serializer(), added);
    if (!added)
        RefuseGraph(std::string("class ") + name + " stored twice");
    classPointers[std::size_t(id)] = &serializer;
    Resolve(&serializer);
}

void ArchiveGraphCheck::Resolve(const boost::archive::detail::basic_pointer_iserializer* serializer)
{
    if (resolvedOut)
        *resolvedOut = serializer;
    // Only the pointer being read right now asks: never a finished one.
    resolvedOut = nullptr;
}

void ArchiveGraphCheck::RegisterClass(const boost::archive::detail::basic_iserializer& serializer)
{
    bool added = false;
    Register(serializer, added);
}

void ArchiveGraphCheck::BeginObject(const void* address, const boost::archive::detail::basic_iserializer& serializer)
{
    // The first object read at the address a pointer was just given is the
    // one created for it.
    if (pointerRead && !pointerRead->constructed && address && address == *pointerRead->object)
        pointerRead->constructed = true;
    bool added = false;
    currentClass = Register(serializer, added);
    expect = Expect::ObjectId;
}

void ArchiveGraphCheck::BeginPointer(const boost::archive::detail::basic_pointer_iserializer* declaredType,
                                     Finder finderOfName,
                                     const boost::archive::detail::basic_pointer_iserializer** resolved)
{
    declared = declaredType;
    finder = finderOfName;
    resolvedOut = resolved;
    expect = Expect::Nothing;
}

void* ArchiveGraphCheck::AsDeclared(void* object, const boost::archive::detail::basic_pointer_iserializer* resolved,
                                    const boost::serialization::extended_type_info& declaredType)
{
    if (!object || !resolved)
        return nullptr;
    return const_cast<void*>(boost::serialization::void_upcast(resolved->get_eti(), declaredType, object));
}

void ArchiveGraphCheck::Discard(void* object, const boost::archive::detail::basic_pointer_iserializer* created)
{
    if (!object || !created)
        return;
    const ArchiveObjectKeeper* const keeper = ArchiveObjectKeeper::Current();
    if (keeper && keeper->Keeps(object))
        return;
    created->get_eti().destroy(object);
}

void ArchiveGraphCheck::CheckClassId(const boost::archive::class_id_type& id)
{
    const int value = id;
    if (value == -1) { // the null pointer
        expect = Expect::Nothing;
        Resolve(nullptr);
        return;
    }
    const int known = int(classes.size());
    if (value < 0 || value > known)
        RefuseGraph("class id " + std::to_string(value) + " out of range");
    currentClass = value;
    expect = Expect::ObjectId;
    if (value < known) {
        Resolve(classPointers[std::size_t(value)]);
        return;
    }
    // A new class: named in the archive unless the pointer's own type is
    // neither abstract nor polymorphic.
    if (!declared || declared->get_basic_serializer().is_polymorphic())
        expect = Expect::ClassName;
    else
        RegisterNew(*declared, declared->get_eti().get_key() ? declared->get_eti().get_key() : "");
}

void ArchiveGraphCheck::CheckClassName(const char* name)
{
    if (expect != Expect::ClassName)
        return;
    const boost::serialization::extended_type_info* type =
        name[0] ? boost::serialization::extended_type_info::find(name) : nullptr;
    // Exported abstract classes have a name but nothing that creates them.
    const boost::archive::detail::basic_pointer_iserializer* serializer = type && finder ? finder(*type) : nullptr;
    if (!serializer)
        RefuseGraph(std::string("class ") + name + " cannot be created");
    RegisterNew(*serializer, name);
    expect = Expect::ObjectId;
}

void ArchiveGraphCheck::CheckObjectId(const boost::archive::object_id_type& id)
{
    const std::size_t value = std::size_t(uint32_t(id));
    if (expect != Expect::ObjectId)
        RefuseGraph("object id out of place");
    expect = Expect::Nothing;
    // New objects come numbered in order; a reference names one already read,
    // of the class stored with it (Boost would hand it out as that class).
    if (value == objectClasses.size()) {
        objectClasses.push_back(currentClass);
        return;
    }
    if (value > objectClasses.size())
        RefuseGraph("object id " + std::to_string(value) + " ahead of the objects read");
    if (objectClasses[value] != currentClass)
        RefuseGraph("object " + std::to_string(value) + " referred to as another class");
}

BoundedBinaryIArchive::BoundedBinaryIArchive(ArchivePayload& payload) : Impl(payload, 0), payload(payload)
{
    init(0);
}

void BoundedBinaryIArchive::load_override(boost::serialization::collection_size_type& t)
{
    Impl::load_override(t);
    // Every element takes at least one byte.
    CheckArchiveLength(payload, t);
}

void BoundedBinaryIArchive::load_override(boost::archive::class_id_type& t)
{
    Impl::load_override(t);
    graph.CheckClassId(t);
}

void BoundedBinaryIArchive::load_override(boost::archive::class_name_type& t)
{
    Impl::load_override(t);
    graph.CheckClassName(t);
}

void BoundedBinaryIArchive::load_override(boost::archive::object_id_type& t)
{
    Impl::load_override(t);
    graph.CheckObjectId(t);
}

void BoundedBinaryIArchive::load(std::string& s)
{
    std::size_t length = 0;
    load(length);
    CheckArchiveLength(payload, length);
    s.resize(length);
    if (length)
        load_binary(&s[0], length);
}

void BoundedBinaryIArchive::load(bool& t)
{
    uint8_t byte = 0;
    load_binary(&byte, 1);
    if (byte > 1)
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::input_stream_error, "stored bool is neither 0 nor 1"));
    t = byte != 0;
}

// "No header" keeps Boost's destructor from reading the closing tag; the
// header is read here all the same, and the closing tag by Finish().
BoundedXmlIArchive::BoundedXmlIArchive(ArchivePayload& payload)
    : Impl(payload, boost::archive::no_header | boost::archive::no_xml_tag_checking), payload(payload)
{
    init();
}

void BoundedXmlIArchive::Finish()
{
    gimpl->windup(is);
}

void BoundedXmlIArchive::load_start(const char* name)
{
    Base::load_start(name);
    if (name)
        ++depth;
}

void BoundedXmlIArchive::load_end(const char* name)
{
    Base::load_end(name);
    if (!name)
        return;
    // The root element's name is not checked, as in Boost.
    if (--depth > 0 && gimpl->rv.object_name != name)
        boost::serialization::throw_exception(boost::archive::xml_archive_exception(
            boost::archive::xml_archive_exception::xml_archive_tag_mismatch, name));
}

BoundedXmlIArchive::~BoundedXmlIArchive() = default;

void BoundedXmlIArchive::load_override(boost::archive::class_id_type& t)
{
    Impl::load_override(t);
    graph.CheckClassId(t);
}

void BoundedXmlIArchive::load_override(boost::archive::class_name_type& t)
{
    Impl::load_override(t);
    graph.CheckClassName(t);
}

void BoundedXmlIArchive::load_override(boost::archive::object_id_type& t)
{
    Impl::load_override(t);
    graph.CheckObjectId(t);
}

void BoundedXmlIArchive::load(boost::serialization::collection_size_type& t)
{
    Impl::load(t);
    CheckArchiveLength(payload, t);
}

} // namespace SYS

namespace boost {
namespace archive {

template class detail::archive_serializer_map<SYS::BoundedBinaryIArchive>;
template class basic_binary_iprimitive<SYS::BoundedBinaryIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<SYS::BoundedBinaryIArchive>;
template class binary_iarchive_impl<SYS::BoundedBinaryIArchive, char, std::char_traits<char>>;

template class detail::archive_serializer_map<SYS::BoundedXmlIArchive>;
template class basic_xml_iarchive<SYS::BoundedXmlIArchive>;
template class xml_iarchive_impl<SYS::BoundedXmlIArchive>;

} // namespace archive
} // namespace boost
