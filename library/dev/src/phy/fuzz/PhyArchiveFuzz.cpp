// ".phy" files can come with downloaded content: whatever their bytes, a load
// gives a definition (the file's or an empty one) whose element builds,
// collides and steps without ending the process, and nothing leaks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/phy/ElementDefSerializer.h"
#include "library/dev/src/phy/fuzz/FuzzScene.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

std::string directory;
PHY::PhysicManager* manager = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    directory = SYSTEST::MakeFuzzScratchDir("phy-fuzz");
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    manager = &PHYFUZZ::StartPhysics();
    PHY::ElementDefSerializer::GetInstance()->AddSearchDirectory(directory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen((directory + "/input.phy").c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size))
        std::abort();
    std::fclose(file);
    const std::unique_ptr<PHY::ElementDef> definition(PHY::ElementDefSerializer::GetInstance()->Load("input"));
    if (!definition)
        __builtin_trap();
    PHYFUZZ::Exercise(*manager, *definition);
    return 0;
}
