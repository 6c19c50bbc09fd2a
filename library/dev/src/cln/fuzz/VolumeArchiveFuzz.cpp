// Model archives carry bounding volumes: whatever their bytes, loading one
// through a base pointer answers false or gives a usable volume.
#include "sys/ArchiveSerialization.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "cln/IntersectionTester.h"
#include "cln/VolumeSerialization.h"
#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"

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

std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/volume-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    path = std::string(pattern) + "/input.bin";
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size))
        std::abort();
    std::fclose(file);

    SYS::IArchive archive(path);
    Bounds bounds;
    if (archive.Load(bounds, "bounds") && bounds.volume) {
        CLN::Intersects(*bounds.volume, bounds.box);
        CLN::ContainsVolume(*bounds.volume, bounds.box);
    }
    // A failed load may leave the pointer on the partly read object, which
    // the serialization library does not free: its owner does, as here.
    delete bounds.volume;
    return 0;
}
