#pragma once

// Save and load front ends of the model data archive (object element
// "Datas"); include where models or animations are loaded or saved.

#include <exception>
#include <ostream>

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/serialization/nvp.hpp>

#include "library/dev/src/sys/ArchiveSerialization.h"

namespace SPM {

class DataArchiveFrontEnd
{
public:
    DataArchiveFrontEnd(bool xml, bool compressed) : xml(xml), compressed(compressed) {}

    bool IsXml() const { return xml; }
    bool IsCompressed() const { return compressed; }

    // XML as the element "Datas", or binary; compressed binary gets "BINZ"
    // first, compressed XML has no header. False on any error.
    template <class T>
    bool Save(const T& object, std::ostream& stream) const
    {
        try {
            if (compressed && !xml)
                stream.write("BINZ", 4);
            boost::iostreams::filtering_ostream out;
            if (compressed)
                out.push(boost::iostreams::zlib_compressor(ZlibParams()));
            out.push(stream);
            {
                if (xml) {
                    boost::archive::xml_oarchive archive(out);
                    archive << boost::serialization::make_nvp("Datas", object);
                } else {
                    boost::archive::binary_oarchive archive(out);
                    archive << boost::serialization::make_nvp("Datas", object);
                }
            }
            out.reset();
            return bool(stream);
        } catch (...) {
            return false;
        }
    }

    // The reader has recognised the container and its flags.
    template <class T>
    static bool Load(SYS::IArchive& reader, T& object)
    {
        return reader.Load(object, "Datas");
    }

private:
    static boost::iostreams::zlib_params ZlibParams()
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

    bool xml;
    bool compressed;
};

} // namespace SPM
