// Event files come with downloaded animations: whatever their bytes, loading
// one answers null or a player whose events can be walked.
#include <cstdint>
#include <memory>

#include "library/dev/src/mdl/AnimEvent.h"
#include "library/dev/src/mdl/AnimEventLoader.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.ane");
    const MDL::AnimEventLoader loader(input.Write(data, size));
    const std::unique_ptr<MDL::AnimEventPlayer> player(loader.Load());
    if (player)
        for (const MDL::AnimEvent* const event : player->GetEvents())
            (void)event->GetTime();
    return 0;
}
