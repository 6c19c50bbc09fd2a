// Motion-path curves (".curve") are data files: whatever their bytes, a
// curve loads or is refused, and a refused curve is not cached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"

// One input gets a full life in the cache: load, reload, sample, release.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const SYSTEST::FuzzInputFile input("input.curve");
    const std::string& path = input.Write(data, size);
    LSDTest::TestLoaderInformation information;
    information.roots["Levels"] = path.substr(0, path.rfind('/'));
    LSD::MotionPathManager manager(information);
    SPM::Track* const track = manager.GetMotionPath("input.path");
    if (!track) {
        if (manager.GetCachedCount() != 0)
            std::abort();
        return 0;
    }
    // The track fetched before the reload is sampled and released after it, so a reload must leave
    // that pointer valid.
    manager.ReloadAll();
    SPM::PointWithTangent<SPM::V3d> point;
    int hint = 0;
    // Sampling runs from one second before the start to one past the end. The cap at 1000 holds a
    // huge duration to 2002 steps, and a NaN duration gives none.
    for (float t = -1.0f; t < track->GetDuration() + 1.0f && t < 1000.0f; t += 0.5f)
        hint = track->Evaluate(point, t, hint);
    manager.ReleaseMotionPath(track);
    if (manager.GetCachedCount() != 0)
        std::abort();
    return 0;
}
