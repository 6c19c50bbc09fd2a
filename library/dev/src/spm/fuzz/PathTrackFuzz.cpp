// Path files (".curve") are data of the installation or downloads: whatever
// their bytes, the loader refuses them with false or loads a track that
// evaluates without crashing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <log4cxx/logger.h>

#include "library/dev/src/spm/PathTrack.h"
#include "library/dev/src/sys/Archive.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.curve");
    SYS::IArchive archive(input.Write(data, size));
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
