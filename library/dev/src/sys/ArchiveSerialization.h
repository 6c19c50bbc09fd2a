#pragma once

// The template half of the archive container: include it where objects are
// loaded or saved, never from widely included headers.

#include <exception>
#include <istream>
#include <memory>
#include <ostream>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include "sys/Archive.h"

namespace SYS {

template <class T>
bool IArchive::Load(T& object, const char* rootName)
{
    try {
        const std::unique_ptr<std::istream> payload = OpenPayload();
        if (xml) {
            boost::archive::xml_iarchive archive(*payload);
            archive >> boost::serialization::make_nvp(rootName, object);
        } else {
            boost::archive::binary_iarchive archive(*payload);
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
