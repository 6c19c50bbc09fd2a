// The soccer start-load body comes from the match host: decoded, then made
// into its Lua form; a damaged body is refused and never crashes.
#include <cstddef>
#include <cstdint>

#include "client/GolaraNetwork.h"
#include "client/GolaraStartLoadGameHandler.h"
#include "src/fuzz/StartLoadFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ZandorFuzz::RunStartLoad<Golara::Network, Golara::StartLoadGameHandler>(data, size);
}
