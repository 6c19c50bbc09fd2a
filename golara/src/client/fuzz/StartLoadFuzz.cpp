// The soccer start-load body comes from the match host: decoded, then made
// into its Lua form; a damaged body is refused and never crashes.
#include <cstddef>
#include <cstdint>

#include "golara/src/client/GolaraNetwork.h"
#include "golara/src/client/GolaraStartLoadGameHandler.h"
#include "zandor/src/fuzz/StartLoadFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ZandorFuzz::RunStartLoad<Golara::Network, Golara::StartLoadGameHandler>(data, size);
}
