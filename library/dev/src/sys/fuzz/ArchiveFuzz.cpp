// Archive container files are data files of the installation or downloads:
// whatever their bytes, the reader refuses them with false, never crashes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <log4cxx/logger.h>

#include "library/dev/src/sys/ArchiveSerialization.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

struct Node
{
    int32_t id = 0;
    std::vector<float> values;

    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive& BOOST_SERIALIZATION_NVP(id);
        archive& BOOST_SERIALIZATION_NVP(values);
    }
};

// Mixes a plain number, a string, a vector of a nested class and a map, so the input bytes reach
// the loading code for each of these shapes, including the lengths stored in front of them.
struct Document
{
    uint32_t count = 0;
    std::string name;
    std::vector<Node> nodes;
    std::map<std::string, int16_t> table;

    template <class Archive>
    void serialize(Archive& archive, unsigned)
    {
        archive& BOOST_SERIALIZATION_NVP(count);
        archive& BOOST_SERIALIZATION_NVP(name);
        archive& BOOST_SERIALIZATION_NVP(nodes);
        archive& BOOST_SERIALIZATION_NVP(table);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Static, so the scratch folder is made once and the one file in it is rewritten for each
    // input.
    static const SYSTEST::FuzzInputFile input("input.bin");
    SYS::IArchive archive(input.Write(data, size));
    // A fresh object each time keeps a partly loaded document from leaking into the next input.
    Document document;
    // The result is ignored because both answers are acceptable here; only a crash or a sanitizer
    // report counts as a failure.
    archive.Load(document, "doc");
    return 0;
}
