// The tree-state text comes from the scripts and its bytes from the tricks
// service: packing and unpacking any of them keeps the bits and the sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/onlineframework/TricksServiceClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::int8_t> packed = OnlineFramework::PackTreeState(text);
    if (packed.size() != (size + 7) / 8)
        __builtin_trap();
    // The same bytes read as a tree state from the service.
    const std::vector<std::int8_t> bytes(reinterpret_cast<const std::int8_t*>(data),
                                         reinterpret_cast<const std::int8_t*>(data) + size);
    const std::string unpacked = OnlineFramework::UnpackTreeState(bytes);
    if (unpacked.size() != size * 8 || unpacked.find_first_not_of("01") != std::string::npos)
        __builtin_trap();
    if (OnlineFramework::PackTreeState(unpacked) != bytes)
        __builtin_trap();
    if (OnlineFramework::PackTreeState(OnlineFramework::UnpackTreeState(packed)) != packed)
        __builtin_trap();
    return 0;
}
