// Console clients send any bytes in reads of any size: cutting them into
// chunks must neither fail nor leave a complete line unprocessed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "library/dev/src/lua/CommandInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the size of the reads.
    const std::size_t readSize = 1 + data[0] % 64;
    const char* text = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    LUA::CommandInput input;
    LUA::CommandInput::Item item;
    std::size_t received = 0;
    while (left > 0) {
        const std::size_t piece = left < readSize ? left : readSize;
        input.Append(text, piece);
        text += piece;
        left -= piece;
        received += piece;
        while (input.Next(item)) {
            if (item.kind == LUA::CommandInput::Item::kMissingMarker && item.text != "End marker not specified")
                std::abort();
        }
        if (input.GetPendingSize() > received)
            std::abort();
    }
    return 0;
}
