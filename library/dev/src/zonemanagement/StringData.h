#pragma once

#include <cstdint>
#include <string>

namespace ZoneManagement {

// An avatar's club record; id 0 is no club. The zone carries its summary,
// the group service the whole record.
struct StringData
{
    // The emblem.
    struct TextGroup
    {
        template <class Archive>
        void serialize(Archive& ar, const unsigned int)
        {
            ar & logo & logoColor & pattern & patternColor & shapeColor;
        }

        std::string logo;
        std::string logoColor;
        std::string pattern;
        std::string patternColor;
        std::string shapeColor;
    };

    // The group service's club record: points from version 4, the president
    // from version 5 of the enclosing body.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & id & name & tag & description & texts;
        if (version >= 4)
            ar & points;
        if (version >= 5)
            ar & presidentId;
    }

    std::uint32_t id = 0;
    std::string name;
    std::string tag;
    std::string description;
    TextGroup texts;
    std::int32_t points = 0;
    std::uint32_t presidentId = 0;
};

} // namespace ZoneManagement
