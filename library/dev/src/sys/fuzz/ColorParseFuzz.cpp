// Colour texts come from screens, style sheets, definitions and configuration.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every unknown text logs an error; the lines would only slow the run.
    SYS::Log::GetLogger("Quarrow.SYS")->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::uint32_t color = GetColorByString(text);
    GetColorByString01(text);
    // Written colours read back unchanged.
    if (GetColorByString(GetStringByColor(color)) != color)
        __builtin_trap();
    return 0;
}
