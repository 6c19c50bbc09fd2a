// DNS answers come from the network: any bytes parse or are refused, and the
// text never holds more than the answer did.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/net/AddressUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 65536)
        return 0;
    std::string text;
    if (NET::ParseTXTRecords(data, int(size), text) && text.size() > size)
        __builtin_trap();
    return 0;
}
