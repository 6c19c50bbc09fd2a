/*
 * Packs the given files into a volume on disk, opens it and makes it the process-wide default file
 * system until the object is destroyed. If opening fails, the default is left alone.
 */
#include "library/dev/src/testsupport/DefaultVolume.h"

#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/VirtualFileSystem.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

namespace TST {

DefaultVolume::DefaultVolume(const std::string& volumePath,
                             const std::vector<std::pair<std::string, std::string>>& files)
    : volume(new SYS::VirtualFileSystem)
{
    SYSTEST::VfsVolumeWriter writer;
    for (const auto& file : files)
        writer.AddFile(file.first, file.second);
    open = volume->Open(writer.WriteTo(volumePath).c_str(), nullptr);
    SYS::MultiFileSystem& system = SYS::MultiFileSystem::Instance();
    previous = system.GetDefaultFileSystem();
    if (open)
        system.SetDefaultFileSystem(volume.get());
}

DefaultVolume::~DefaultVolume()
{
    // Runs before the members are destroyed, so the default no longer points at the volume when it
    // is freed.
    if (open)
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previous);
}

} // namespace TST
