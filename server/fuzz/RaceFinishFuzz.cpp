// A racer's result body comes from a client: any bytes, read as each race
// reads them, give a finish with a time or a reason, and one that reads
// takes the host's judged time in place of its own.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/net/Data.h"
#include "server/StartLoadWriters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 12)
        return 0;
    const NET::Data body(static_cast<unsigned int>(size), reinterpret_cast<const char*>(data));
    for (const char* writer : {"ski", "bobsleigh", "athletics", "tennis"}) {
        BriskServer::RaceFinish finish;
        std::string error;
        if (BriskServer::ReadRaceFinish(writer, body, finish, error)) {
            if (!std::isfinite(finish.seconds) || finish.seconds < 0.0)
                __builtin_trap();
            // The host's judged time in its place: the same avatar, the new
            // time, the same length.
            NET::Data judged;
            BriskServer::RaceFinish again;
            if (!BriskServer::RewriteRaceFinish(writer, body, finish.seconds / 2, judged, error) ||
                !BriskServer::ReadRaceFinish(writer, judged, again, error) || again.avatarId != finish.avatarId ||
                again.seconds != finish.seconds / 2 || judged.GetSize() != body.GetSize())
                __builtin_trap();
        } else if (error.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
