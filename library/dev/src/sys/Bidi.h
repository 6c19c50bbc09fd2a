#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SYS {

// Logical to visual order of one line, with Arabic shaping and mirrored
// brackets. Base direction 0 is right to left, 1 left to right, anything else
// lets the first strong character decide. The map gives, for each visual
// position, the logical index (in code points) of the character shown there;
// the levels are the embedding level of each position. An empty text empties
// every output.
void BidiReorder(const std::u16string& text, int baseDirection, std::u16string& visual,
                 std::vector<int32_t>& indexMap, std::vector<uint8_t>& levels);

// Appends the runs of characters sharing one embedding level, in logical
// order, the paragraph direction taken from the text. An empty text empties
// the list.
void BidiSplitRuns(const std::u16string& text, std::vector<std::u16string>& runs);

} // namespace SYS
