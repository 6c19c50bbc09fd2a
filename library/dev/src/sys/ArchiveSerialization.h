#pragma once

// The template half of the archive container: include it where objects are
// loaded or saved, never from widely included headers. A translation unit
// that exports polymorphic classes (BOOST_CLASS_EXPORT) for these archives
// includes this header before the export macros, so that the readers below
// are registered for them.

#include <cerrno>
#include <cstddef>
#include <exception>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/detail/basic_iserializer.hpp>
#include <boost/archive/detail/basic_pointer_iserializer.hpp>
#include <boost/archive/detail/iserializer.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/extended_type_info.hpp>
#include <boost/serialization/nvp.hpp>

#include "library/dev/src/sys/Archive.h"

namespace SYS {

// Throws when a stored length or count exceeds the bytes left in the payload.
void CheckArchiveLength(const ArchivePayload& payload, std::size_t length);

// A loader that records the objects a load constructs, and frees them itself
// when the load fails, declares itself for the load (on this thread): the
// readers then leave those objects to it instead of freeing them.
class ArchiveObjectKeeper
{
public:
    ArchiveObjectKeeper();
    virtual ~ArchiveObjectKeeper();
    ArchiveObjectKeeper(const ArchiveObjectKeeper&) = delete;
    ArchiveObjectKeeper& operator=(const ArchiveObjectKeeper&) = delete;

    virtual bool Keeps(const void* object) const = 0;
    static const ArchiveObjectKeeper* Current();

private:
    const ArchiveObjectKeeper* previous;
};

// Boost indexes its class and object tables with the ids read from the
// archive without checking them, and resolves stored class names to classes
// it cannot create (abstract ones): a crafted id or name is undefined
// behaviour there. The readers keep the same tables, built in the same order,
// and refuse an id or name Boost could not honour before Boost acts on it.
class ArchiveGraphCheck
{
public:
    using Finder = const boost::archive::detail::basic_pointer_iserializer* (*)(
        const boost::serialization::extended_type_info&);

    // A pointer being read; `constructed` is set once the object the reader
    // creates for it is constructed (its data is read next).
    struct PointerRead
    {
        void* const* object;
        bool constructed = false;
    };

    // Each time Boost registers a class: explicit registrations, objects read
    // by value, pointers about to be read.
    void RegisterClass(const boost::archive::detail::basic_iserializer& serializer);
    void BeginObject(const void* address, const boost::archive::detail::basic_iserializer& serializer);
    // `resolved` receives the class the pointer is read as, once known.
    void BeginPointer(const boost::archive::detail::basic_pointer_iserializer* declared, Finder finder,
                      const boost::archive::detail::basic_pointer_iserializer** resolved = nullptr);

    // Each id or name as it is read, before Boost uses it.
    void CheckClassId(const boost::archive::class_id_type& id);
    void CheckClassName(const char* name);
    void CheckObjectId(const boost::archive::object_id_type& id);

    // The object read through a pointer as the pointer's own type; null when
    // it is not one (an unrelated class named in the archive).
    static void* AsDeclared(void* object, const boost::archive::detail::basic_pointer_iserializer* resolved,
                            const boost::serialization::extended_type_info& declaredType);
    // Frees an object created for a pointer that will not hold it, as the
    // class it was created as, unless the load's keeper has it.
    static void Discard(void* object, const boost::archive::detail::basic_pointer_iserializer* created);

    // The innermost pointer being read; the previous one is given back.
    PointerRead* EnterPointer(PointerRead* read)
    {
        PointerRead* const outer = pointerRead;
        pointerRead = read;
        return outer;
    }
    void LeavePointer(PointerRead* outer) { pointerRead = outer; }

private:
    struct TypeLess
    {
        bool operator()(const boost::serialization::extended_type_info* left,
                        const boost::serialization::extended_type_info* right) const
        {
            return *left < *right;
        }
    };
    enum class Expect { Nothing, ObjectId, ClassName };

    // The id of the class, added at the end when it is new. Like Boost, the
    // class's pointer serializer is taken anew at every registration.
    int Register(const boost::archive::detail::basic_iserializer& serializer, bool& added);
    // A class a stored pointer introduces must not be known yet: Boost would
    // give it the stored id all the same, past the end of its table.
    void RegisterNew(const boost::archive::detail::basic_pointer_iserializer& serializer, const char* name);
    void Resolve(const boost::archive::detail::basic_pointer_iserializer* serializer);

    std::map<const boost::serialization::extended_type_info*, int, TypeLess> classes;
    std::vector<const boost::archive::detail::basic_pointer_iserializer*> classPointers; // by class id
    std::vector<int> objectClasses; // by object id
    Expect expect = Expect::Nothing;
    int currentClass = 0;
    const boost::archive::detail::basic_pointer_iserializer* declared = nullptr;
    Finder finder = nullptr;
    const boost::archive::detail::basic_pointer_iserializer** resolvedOut = nullptr;
    PointerRead* pointerRead = nullptr;
};

// Restores the outer pointer being read, also when reading throws.
class PointerReadScope
{
public:
    PointerReadScope(ArchiveGraphCheck& graph, ArchiveGraphCheck::PointerRead* read)
        : graph(graph), outer(graph.EnterPointer(read))
    {
    }
    ~PointerReadScope() { graph.LeavePointer(outer); }
    PointerReadScope(const PointerReadScope&) = delete;
    PointerReadScope& operator=(const PointerReadScope&) = delete;

private:
    ArchiveGraphCheck& graph;
    ArchiveGraphCheck::PointerRead* outer;
};

// Boost's binary input archive, with every string length and collection count
// checked against the payload before anything is allocated for it.
class BoundedBinaryIArchive
    : public boost::archive::binary_iarchive_impl<BoundedBinaryIArchive, char, std::char_traits<char>>
{
    using Impl = boost::archive::binary_iarchive_impl<BoundedBinaryIArchive, char, std::char_traits<char>>;
    using Primitive = boost::archive::basic_binary_iprimitive<BoundedBinaryIArchive, char, std::char_traits<char>>;
    friend class boost::archive::detail::interface_iarchive<BoundedBinaryIArchive>;
    friend class boost::archive::basic_binary_iarchive<BoundedBinaryIArchive>;
    friend class boost::archive::basic_binary_iprimitive<BoundedBinaryIArchive, char, std::char_traits<char>>;
    friend class boost::archive::load_access;

public:
    explicit BoundedBinaryIArchive(ArchivePayload& payload);

    // Called by the serialization templates in place of the base class's own.
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
    {
        graph.RegisterClass(serializer);
        Impl::register_basic_serializer(serializer);
    }
    void load_object(void* address, const boost::archive::detail::basic_iserializer& serializer)
    {
        graph.BeginObject(address, serializer);
        Impl::load_object(address, serializer);
    }
    const boost::archive::detail::basic_pointer_iserializer* load_pointer(
        void*& address, const boost::archive::detail::basic_pointer_iserializer* declared,
        ArchiveGraphCheck::Finder finder, const boost::archive::detail::basic_pointer_iserializer** resolved = nullptr,
        ArchiveGraphCheck::PointerRead* read = nullptr)
    {
        graph.BeginPointer(declared, finder, resolved);
        const PointerReadScope scope(graph, read);
        return Impl::load_pointer(address, declared, finder);
    }

    // For readers that check a size they read themselves.
    const ArchivePayload& GetPayload() const { return payload; }

    // Nothing follows a pointer's data here that could still refuse it.
    void GivePointer(const void*, void*, const boost::archive::detail::basic_pointer_iserializer*) {}

protected:
    template <class T>
    void load_override(T& t)
    {
        Impl::load_override(t);
    }
    void load_override(boost::serialization::collection_size_type& t);
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::object_id_type& t);

    using Primitive::load;
    void load(std::string& s);
    // A stored byte other than 0 or 1 is no bool value at all.
    void load(bool& t);

private:
    const ArchivePayload& payload;
    ArchiveGraphCheck graph;
};

// Boost's XML input archive, with every collection count checked against the
// payload (strings are parsed, not allocated ahead).
class BoundedXmlIArchive : public boost::archive::xml_iarchive_impl<BoundedXmlIArchive>
{
    using Impl = boost::archive::xml_iarchive_impl<BoundedXmlIArchive>;
    friend class boost::archive::detail::interface_iarchive<BoundedXmlIArchive>;
    friend class boost::archive::basic_xml_iarchive<BoundedXmlIArchive>;
    friend class boost::archive::load_access;
    using Base = boost::archive::basic_xml_iarchive<BoundedXmlIArchive>;

public:
    explicit BoundedXmlIArchive(ArchivePayload& payload);
    ~BoundedXmlIArchive() override;

    // Reads the closing tag of the archive. Boost does it in the destructor,
    // where a damaged tail ends the process; here it is an ordinary error.
    void Finish();

    // Called by the serialization templates in place of the base class's own.
    void register_basic_serializer(const boost::archive::detail::basic_iserializer& serializer)
    {
        graph.RegisterClass(serializer);
        Impl::register_basic_serializer(serializer);
    }
    void load_object(void* address, const boost::archive::detail::basic_iserializer& serializer)
    {
        graph.BeginObject(address, serializer);
        Impl::load_object(address, serializer);
    }
    const boost::archive::detail::basic_pointer_iserializer* load_pointer(
        void*& address, const boost::archive::detail::basic_pointer_iserializer* declared,
        ArchiveGraphCheck::Finder finder, const boost::archive::detail::basic_pointer_iserializer** resolved = nullptr,
        ArchiveGraphCheck::PointerRead* read = nullptr)
    {
        graph.BeginPointer(declared, finder, resolved);
        const PointerReadScope scope(graph, read);
        return Impl::load_pointer(address, declared, finder);
    }

    const ArchivePayload& GetPayload() const { return payload; }

    // The pointer at `slot` was just given `object`, created for it as the
    // class of `created` (null when it got null or an object read before).
    void GivePointer(const void* slot, void* object, const boost::archive::detail::basic_pointer_iserializer* created)
    {
        given = {slot, object, created};
    }

protected:
    using Impl::load;
    void load(boost::serialization::collection_size_type& t);

    template <class T>
    void load_override(T& t)
    {
        Impl::load_override(t);
    }
    // The pointer's element closes after its object is read: when the closing
    // tag is refused, the holder of the pointer never learns of the object,
    // so it is freed here and the pointer left null.
    template <class T>
    void load_override(const boost::serialization::nvp<T*>& t)
    {
        load_start(t.name());
        given = {};
        boost::archive::detail::common_iarchive<BoundedXmlIArchive>::load_override(t.value());
        try {
            load_end(t.name());
        } catch (...) {
            if (given.slot == &t.value() && given.object) {
                ArchiveGraphCheck::Discard(given.object, given.created);
                t.value() = nullptr;
            }
            throw;
        }
    }
    void load_override(boost::archive::class_id_type& t);
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::archive::object_id_type& t);

    // Boost's own end-tag check reads past the expected name when the tag in
    // the file is longer; these do the same check within bounds.
    void load_start(const char* name);
    void load_end(const char* name);

private:
    struct GivenPointer
    {
        const void* slot = nullptr;
        void* object = nullptr;
        const boost::archive::detail::basic_pointer_iserializer* created = nullptr;
    };

    const ArchivePayload& payload;
    unsigned depth = 0;
    ArchiveGraphCheck graph;
    GivenPointer given;
};

// Boost leaves a pointer on the object it read even when the class named in
// the archive is not the pointer's type, or when reading its data failed; the
// owner would then delete it as the wrong type, or a half-read object would
// be lost with a temporary of a container. Here a pointer only ever gets null
// or a wholly read object of its own type. An object created for it that it
// does not get is freed at once (its class's destructor frees what it owns),
// unless the load's keeper has it.
template <class Archive, class T>
void LoadCheckedPointer(Archive& archive, T*& pointer,
                        const boost::archive::detail::basic_pointer_iserializer* declared,
                        ArchiveGraphCheck::Finder finder)
{
    using Type = typename std::remove_const<T>::type;
    const boost::serialization::extended_type_info& declaredType = boost::serialization::singleton<
        typename boost::serialization::type_info_implementation<Type>::type>::get_const_instance();
    pointer = nullptr;
    void* object = nullptr;
    ArchiveGraphCheck::PointerRead read{&object};
    const boost::archive::detail::basic_pointer_iserializer* resolved = nullptr;
    const boost::archive::detail::basic_pointer_iserializer* loaded = nullptr;
    try {
        loaded = archive.load_pointer(object, declared, finder, &resolved, &read);
    } catch (...) {
        if (read.constructed)
            ArchiveGraphCheck::Discard(object, resolved);
        throw;
    }
    void* const own = loaded == declared ? object : ArchiveGraphCheck::AsDeclared(object, loaded, declaredType);
    if (object && !own) {
        if (read.constructed)
            ArchiveGraphCheck::Discard(object, loaded);
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::unregistered_class));
    }
    pointer = static_cast<T*>(own);
    archive.GivePointer(&pointer, read.constructed ? object : nullptr, loaded);
}

} // namespace SYS

namespace boost {
namespace archive {
namespace detail {

template <>
template <class Tptr>
void load_pointer_type<SYS::BoundedBinaryIArchive>::invoke(SYS::BoundedBinaryIArchive& archive, Tptr& t)
{
    check_load(t);
    SYS::LoadCheckedPointer(archive, t, register_type(archive, t), find);
}

template <>
template <class Tptr>
void load_pointer_type<SYS::BoundedXmlIArchive>::invoke(SYS::BoundedXmlIArchive& archive, Tptr& t)
{
    check_load(t);
    SYS::LoadCheckedPointer(archive, t, register_type(archive, t), find);
}

} // namespace detail
} // namespace archive
} // namespace boost

namespace SYS {

template <class T>
bool IArchive::Load(T& object, const char* rootName)
{
    // Boost's XML reader appends strerror(errno) to its input-stream error:
    // errno must tell whether a system call failed during this load.
    errno = 0;
    try {
        const std::unique_ptr<ArchivePayload> payload = OpenPayload();
        if (xml) {
            BoundedXmlIArchive archive(*payload);
            archive >> boost::serialization::make_nvp(rootName, object);
            archive.Finish();
        } else {
            BoundedBinaryIArchive archive(*payload);
            archive >> boost::serialization::make_nvp(rootName, object);
        }
    } catch (const std::exception& exception) {
        HandleException(exception);
        return false;
    } catch (...) {
        return false;
    }
    return true;
}

template <class T>
bool ArchiveWriter::Save(const T& object, const char* rootName)
{
    try {
        const std::unique_ptr<std::ostream> payload = OpenPayload();
        {
            // The XML archive writes its closing tags when it is destroyed.
            if (xml) {
                boost::archive::xml_oarchive archive(*payload);
                archive << boost::serialization::make_nvp(rootName, object);
            } else {
                boost::archive::binary_oarchive archive(*payload);
                archive << boost::serialization::make_nvp(rootName, object);
            }
        }
        ClosePayload(*payload);
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace SYS

BOOST_SERIALIZATION_REGISTER_ARCHIVE(SYS::BoundedBinaryIArchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(SYS::BoundedBinaryIArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(SYS::BoundedXmlIArchive)
