#pragma once

// The template half of the archive container: include it where objects are
// loaded or saved, never from widely included headers. A translation unit
// that exports polymorphic classes (BOOST_CLASS_EXPORT) for these archives
// includes this header before the export macros, so that the readers below
// are registered for them.

#include <cstddef>
#include <exception>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/nvp.hpp>

#include "sys/Archive.h"

namespace SYS {

// Throws when a stored length or count exceeds the bytes left in the payload.
void CheckArchiveLength(const ArchivePayload& payload, std::size_t length);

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

protected:
    template <class T>
    void load_override(T& t)
    {
        Impl::load_override(t);
    }
    void load_override(boost::serialization::collection_size_type& t);

    using Primitive::load;
    void load(std::string& s);

private:
    const ArchivePayload& payload;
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

protected:
    using Impl::load;
    void load(boost::serialization::collection_size_type& t);

    // Boost's own end-tag check reads past the expected name when the tag in
    // the file is longer; these do the same check within bounds.
    void load_start(const char* name);
    void load_end(const char* name);

private:
    const ArchivePayload& payload;
    unsigned depth = 0;
};

template <class T>
bool IArchive::Load(T& object, const char* rootName)
{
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
