// The handlers take bodies from the zone server and from any peer that
// reaches the listening port: nothing a peer sends may crash the client or
// make it reach an address the peer chose.
#include <cstddef>
#include <cstdint>

#include "library/dev/src/p2p/tests/support/HandlersFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16)
        return 0;
    if (!P2PTEST::InjectIntoHandlers(data, size))
        __builtin_trap();
    return 0;
}
