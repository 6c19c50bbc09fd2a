#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "library/dev/src/net/Serializer.h"

namespace LuaPlus {
class LuaObject;
}

namespace MESSAGE {
namespace GameServerService {

// One team of a match.
class TeamScore
{
public:
    virtual ~TeamScore();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & position & score;
    }

    // "position" and "score" (an array of the values in order).
    void ToLua(LuaPlus::LuaObject& table) const;

    std::uint32_t position = 0;
    std::vector<std::int32_t> score;
};

// Embedded in the game descriptions: no version of its own.
class MatchStatus
{
public:
    virtual ~MatchStatus();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & progression & scores;
    }

    // "progression" and "score", a table by team id.
    void ToLua(LuaPlus::LuaObject& table) const;

    std::int64_t progression = 0;
    std::map<std::int32_t, TeamScore> scores;
};

} // namespace GameServerService
} // namespace MESSAGE
