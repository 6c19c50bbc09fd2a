#pragma once

#include <cstdint>
#include <string>

namespace GUI {

// An alignment as one code an axis: 0 not given, 1 left or top, 2 centre,
// 3 right or bottom.
struct AlignmentCodes
{
    int32_t horizontal = 0;
    int32_t vertical = 0;

    bool operator==(const AlignmentCodes& other) const
    {
        return horizontal == other.horizontal && vertical == other.vertical;
    }
    bool operator!=(const AlignmentCodes& other) const { return !(*this == other); }
};

// Qt alignment names joined by "|", compared exactly and untrimmed; a name
// it does not know is skipped and a later name wins on its axis.
AlignmentCodes ParseAlignment(const std::string& text);
// The names of both axes, "|"-joined; an axis of code 0 gives nothing.
std::string AlignmentToString(int32_t horizontal, int32_t vertical);
// A spacer size type that lets the spacer grow: all but Fixed and Maximum.
bool IsGrowingSizeType(const std::string& text);

} // namespace GUI
