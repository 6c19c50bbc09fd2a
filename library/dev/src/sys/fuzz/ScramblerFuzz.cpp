// Scrambled texts travel as narrow strings between the GUI and the login.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Scrambler.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Log::GetLogger("Quarrow.SYS.Unicode")->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Four scrambled bytes make one wide unit and an incomplete group is dropped, so 10 bytes must
    // give 2 units.
    if (SYS::UnscrambleToWide(bytes).size() != size / 4)
        __builtin_trap();
    SYS::UnscrambleText(bytes);

    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::string joined = SYS::ScrambleText(text);
    // Four bytes per unit, and no zero byte even for a zero unit, so the result is not cut short
    // when handled as a C string.
    if (joined.size() != 4 * text.size() || joined.find('\0') != std::string::npos)
        __builtin_trap();
    // Unscrambling must restore any units, unpaired surrogates included.
    if (SYS::UnscrambleToWide(joined) != text)
        __builtin_trap();
    return 0;
}
