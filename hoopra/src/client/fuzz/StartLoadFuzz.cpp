// The basketball start-load body comes from the match host: decoded, then made
// into its Lua form; a damaged body is refused and never crashes.
#include <cstddef>
#include <cstdint>

#include "hoopra/src/client/HoopraNetwork.h"
#include "hoopra/src/client/HoopraStartLoadGameHandler.h"
#include "zandor/src/fuzz/StartLoadFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return ZandorFuzz::RunStartLoad<Hoopra::Network, Hoopra::StartLoadGameHandler>(data, size);
}
