// Path files (".curve") are data of the installation or downloads: whatever
// their bytes, the loader refuses them with false or loads a track that
// evaluates without crashing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "spm/PathTrack.h"
#include "sys/Archive.h"
#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"

namespace {

std::string path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/curve-fuzz-XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    path = std::string(pattern) + "/input.curve";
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
    SPM::Track track;
    if (SPM::Track::LoadFromArchive(archive, track)) {
        SPM::PointWithTangent<SPM::V3d> point;
        int hint = 0;
        for (float t = -1.0f; t < track.GetDuration() + 1.0f && t < 1000.0f; t += 0.5f)
            hint = track.Evaluate(point, t, hint);
        SPM::TrackTag tag;
        track.GetTag("start", tag);
        track.ComputeTangents();
    }
    return 0;
}
