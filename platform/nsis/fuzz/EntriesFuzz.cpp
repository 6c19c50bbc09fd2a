// Entry names and attributes come from downloaded archives: whatever the
// validation accepts must stay below the destination.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/nsis/SetupArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    uint32_t mode = 0;
    std::memcpy(&mode, data, 4);
    const std::string name(reinterpret_cast<const char*>(data + 4), size - 4);
    std::string reason;
    if (!Setup::ValidateEntry(name, mode, reason))
        return 0;
    if (name[0] == '/' || name.find('\0') != std::string::npos)
        __builtin_trap();
    // No part of the path may climb.
    const std::string path = "/" + name + "/";
    if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos)
        __builtin_trap();
    return 0;
}
