// Model archives carry bounding volumes: whatever their bytes, loading one
// through a base pointer answers false or gives a usable volume.
#include "library/dev/src/sys/ArchiveSerialization.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/VolumeSerialization.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

struct Bounds
{
    CLN::Volume_ABC* volume = nullptr;
    CLN::AABox box;

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& BOOST_SERIALIZATION_NVP(volume);
        archive& BOOST_SERIALIZATION_NVP(box);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.bin");
    SYS::IArchive archive(input.Write(data, size));
    Bounds bounds;
    if (archive.Load(bounds, "bounds") && bounds.volume) {
        CLN::Intersects(*bounds.volume, bounds.box);
        CLN::ContainsVolume(*bounds.volume, bounds.box);
    }
    // A failed load leaves the pointer null or on a volume read whole: its
    // owner frees it, as here.
    delete bounds.volume;
    return 0;
}
