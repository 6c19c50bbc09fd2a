// Minimap files come with the level data: whatever their bytes, loading one
// answers true or false and leaves a minimap that can still be updated.
#include <cstddef>
#include <cstdint>

#include <log4cxx/logger.h>

#include "meridel/src/Minimap.h"
#include "library/dev/src/sys/testing/FuzzMemoryVolume.h"
#include "library/dev/src/xml/Parser.h"

namespace {

SYSTEST::FuzzMemoryVolume* input = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    if (!XML::Initialize())
        __builtin_trap();
    input = &SYSTEST::FuzzMemoryVolume::ServeAsDefault("Levels/Fuzz.mnp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    input->SetInput(data, size);
    {
        Meridel::Minimap minimap;
        minimap.LoadFromXML("Fuzz", 256);
        minimap.SetUpdatePeriod(0.5);
        minimap.UpdatePositions(1.0);
    }
    input->SetInput(nullptr, 0);
    return 0;
}
