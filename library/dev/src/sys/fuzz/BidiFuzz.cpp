// Lines of any text (chat, names, translations) are laid out through here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Bidi.h"
#include "library/dev/src/sys/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Log::GetLogger("Quarrow.SYS.Unicode")->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the direction, 0 to 2, and the text starts at the second byte.
    const int direction = data[0] % 3;
    std::u16string text;
    // Units are read low byte first, and a last byte without a partner is dropped: a size of 4
    // gives one unit, from bytes 1 and 2. Unpaired surrogates can occur.
    for (std::size_t i = 1; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));

    std::u16string visual;
    std::vector<int32_t> map;
    std::vector<uint8_t> levels;
    SYS::BidiReorder(text, direction, visual, map, levels);
    // The map is a permutation of the logical positions.
    if (map.size() != levels.size())
        __builtin_trap();
    std::vector<int32_t> sorted = map;
    // Once sorted, a permutation reads 0, 1, 2 and so on: {2, 0, 1} passes, while {0, 0, 2} traps
    // at index 1.
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int32_t>(i))
            __builtin_trap();

    std::vector<std::u16string> runs;
    SYS::BidiSplitRuns(text, runs);
    // Text that is not empty must give at least one run, or it would vanish from the layout.
    if (!text.empty() && runs.empty())
        __builtin_trap();
    return 0;
}
