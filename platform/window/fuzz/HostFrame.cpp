// Frames on the host channel come from another program.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window/HostChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t tag = 0;
    std::vector<uint8_t> block;
    if (WND::ParseHostFrame(data, size, tag, block) == WND::HostFrameStatus::Complete) {
        // A complete frame is exactly its header and its length field's bytes.
        if (block.size() + 4 != size || WND::BuildHostFrame(tag, block).size() != size)
            __builtin_trap();
    }
    return 0;
}
