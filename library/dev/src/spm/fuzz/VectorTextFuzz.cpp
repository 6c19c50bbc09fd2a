// Vector texts come from configuration and script data: whatever the text,
// SetFromString either converts it or refuses it, never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/spm/V3d.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    SPM::V3d v(1, 2, 3);
    const SPM::V3d before = v;
    if (!v.SetFromString(text) && !(v == before))
        __builtin_trap();
    return 0;
}
