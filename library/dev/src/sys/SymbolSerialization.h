#pragma once

// Boost serialization of symbols and string indexers, kept apart from
// Symbol.h so that the archive headers stay out of every other file.

#include <string>
#include <vector>

#include <boost/archive/detail/iserializer.hpp>
#include <boost/archive/detail/oserializer.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>

#include "library/dev/src/sys/Symbol.h"

namespace boost {
namespace serialization {

// A symbol is stored as its text, exactly like a string, and interned when
// read: its index means nothing outside this process.
template <class Archive>
void save(Archive& archive, const SYS::Symbol& symbol, const unsigned int /*version*/)
{
    const std::string& text = symbol.ToString();
    boost::archive::save_access::save_primitive(archive, text);
}

template <class Archive>
void load(Archive& archive, SYS::Symbol& symbol, const unsigned int /*version*/)
{
    std::string text;
    boost::archive::load_access::load_primitive(archive, text);
    symbol = SYS::Symbol::FromString(text);
}

template <class Archive>
void serialize(Archive& archive, SYS::Symbol& symbol, const unsigned int version)
{
    split_free(archive, symbol, version);
}

template <class Archive>
void save(Archive& archive, const SYS::StringIndexer& indexer, const unsigned int /*version*/)
{
    const std::vector<std::string> strings = indexer.GetStrings();
    archive << boost::serialization::make_nvp("strings", strings);
}

template <class Archive>
void load(Archive& archive, SYS::StringIndexer& indexer, const unsigned int /*version*/)
{
    std::vector<std::string> strings;
    archive >> boost::serialization::make_nvp("strings", strings);
    indexer.AssignStrings(strings);
}

template <class Archive>
void serialize(Archive& archive, SYS::StringIndexer& indexer, const unsigned int version)
{
    split_free(archive, indexer, version);
}

} // namespace serialization
} // namespace boost

// No class information and no tracking: a symbol is a plain value.
BOOST_CLASS_IMPLEMENTATION(SYS::Symbol, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(SYS::Symbol, boost::serialization::track_never)
