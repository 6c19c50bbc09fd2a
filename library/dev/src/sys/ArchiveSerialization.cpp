/*
 * Checks what two Boost input archives read before Boost acts on it. Each reader hands the class
 * ids, class names and object ids of the stored graph to its own ArchiveGraphCheck, which mirrors
 * Boost's tables and throws on a value that does not fit them. Stored counts, and string lengths
 * in the binary reader, are held against the bytes left in the payload. Order matters: a Begin
 * call says what is being read, then the ids arrive and move `expect` along. Keepers form a chain
 * per thread, whose newest member Discard() asks before it frees an object.
 */
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cstddef>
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

#include "library/dev/src/sys/Log.h"

namespace SYS {

namespace {
thread_local const ArchiveObjectKeeper* currentKeeper = nullptr;
}

// Keepers nest like a stack linked through `previous`, so they must be destroyed in reverse order
// and on the thread that made them.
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
    // Equality passes: with 12 bytes left, a length of 12 is accepted and 13 throws.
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
    // The proposed id is the table size before the insertion, so classes get 0, 1, 2 in order of
    // first registration; a known class keeps its id. `classPointers` grows in the same step and
    // can be indexed by any id given out here.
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

// A pointer's object counts as constructed only once its data is about to be read; until then
// LoadCheckedPointer() does not discard it. A first member can share the object's address, but by
// then the flag is already set.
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
    // The upcast follows the registered base classes and may shift the address, so the result can
    // differ from `object` under multiple inheritance. Unrelated classes give null.
    return const_cast<void*>(boost::serialization::void_upcast(resolved->get_eti(), declaredType, object));
}

void ArchiveGraphCheck::Discard(void* object, const boost::archive::detail::basic_pointer_iserializer* created)
{
    if (!object || !created)
        return;
    const ArchiveObjectKeeper* const keeper = ArchiveObjectKeeper::Current();
    if (keeper && keeper->Keeps(object))
        return;
    // Needs the address and class of the creation, not the result of AsDeclared(): deleting
    // through another type could run the wrong destructor.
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
    // With 3 classes known, ids 0 to 2 name them, 3 introduces the next one and 4 is refused, as
    // it would skip an entry.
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
    // An empty name is not looked up and ends in the refusal below, like an unknown one.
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
    // Each Begin call or class id allows at most one object id, which is used up here; a second
    // one in a row is refused.
    if (expect != Expect::ObjectId)
        RefuseGraph("object id out of place");
    expect = Expect::Nothing;
    // New objects come numbered in order; a reference names one already read,
    // of the class stored with it (Boost would hand it out as that class).
    if (value == objectClasses.size()) {
        // The object's class is noted before its data is read, so objects nested in it get higher
        // ids. With two objects read, id 2 is new, 3 is refused, and 1 passes only for the class
        // of object 1.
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
    // Called here and not from the base constructor: the header's signature string is read through
    // load(std::string&), which needs `payload` to be bound already.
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
    // Must come before resize(), which would otherwise allocate whatever length the file claims.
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
    // With tag checking switched off in Boost, load_end() below is what compares the closing tags.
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
    // A count is compared with the characters left, a loose bound, since an element takes at least
    // a tag of its own.
    CheckArchiveLength(payload, t);
}

} // namespace SYS

namespace boost {
namespace archive {

// The member definitions come from the .ipp files included above, so callers that include only the
// header link against these instantiations. A further reader type would need its own set.
template class detail::archive_serializer_map<SYS::BoundedBinaryIArchive>;
template class basic_binary_iprimitive<SYS::BoundedBinaryIArchive, char, std::char_traits<char>>;
template class basic_binary_iarchive<SYS::BoundedBinaryIArchive>;
template class binary_iarchive_impl<SYS::BoundedBinaryIArchive, char, std::char_traits<char>>;

template class detail::archive_serializer_map<SYS::BoundedXmlIArchive>;
template class basic_xml_iarchive<SYS::BoundedXmlIArchive>;
template class xml_iarchive_impl<SYS::BoundedXmlIArchive>;

} // namespace archive
} // namespace boost
