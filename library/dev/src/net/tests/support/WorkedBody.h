#pragma once

// The body type of the encoding's worked example, shared by the tests, the
// fuzz targets and the benchmark.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "library/dev/src/net/Serializer.h"

namespace NETTEST {

struct WorkedBody
{
    std::uint8_t small = 7;
    std::uint32_t number = 1000;
    std::string text = "abc";
    std::uint16_t shortNumber = 5;
    bool flag = true;
    std::uint64_t wide = 1;
    std::vector<std::uint32_t> numbers{10, 20};
    std::map<std::int32_t, std::int32_t> table{{1, -1}};

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & small & number & text & shortNumber & flag & wide & numbers & table;
    }

    bool operator==(const WorkedBody& o) const
    {
        return small == o.small && number == o.number && text == o.text && shortNumber == o.shortNumber
               && flag == o.flag && wide == o.wide && numbers == o.numbers && table == o.table;
    }
};

} // namespace NETTEST

NET_SERIALIZER_VERSION(NETTEST::WorkedBody, 2)
