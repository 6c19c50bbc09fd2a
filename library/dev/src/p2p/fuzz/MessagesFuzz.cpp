// Peer-to-peer bodies come from servers and from any peer that reaches the
// listening port: whatever decodes must encode again to the same value.
#include <cstddef>
#include <cstdint>

#include "library/dev/src/p2p/tests/support/MessagesRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    if (!P2PTEST::MessagesRoundTrip(data, size))
        __builtin_trap();
    return 0;
}
