#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {
namespace Score {

// A pair of counters, first for side 1 and second for side 2.
class ScoreAtom : public std::pair<std::uint32_t, std::uint32_t>
{
public:
    ScoreAtom() : pair(0, 0) {}
    ScoreAtom(std::uint32_t side1, std::uint32_t side2) : pair(side1, side2) {}
    virtual ~ScoreAtom() = default;
    ScoreAtom(const ScoreAtom&) = default;
    ScoreAtom& operator=(const ScoreAtom&) = default;

    // The counter of side index 0 (side 1) or any other (side 2).
    std::uint32_t& Side(std::size_t sideIndex) { return sideIndex == 0 ? first : second; }
    std::uint32_t Side(std::size_t sideIndex) const { return sideIndex == 0 ? first : second; }

    // The first counter at key 1, the second at key 2.
    virtual void ToLua(LuaPlus::LuaObject& table) const;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & first & second;
    }
};

} // namespace Score
} // namespace Racqel
