// Track files come from the data folders: any bytes as a track file load or
// are refused, never crash and never allocate what a count claims.
#include <cstddef>
#include <cstdint>

#include "strida/src/common/RaceTrack.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile* const input = new SYSTEST::FuzzInputFile("track.curve");
    Strida::RaceTrack track;
    if (track.ConstructFromFile(input->Write(data, size))) {
        track.GetMatrixAtRelativeTrackPosition(10.0f, track.GetLength() * 0.5f);
        track.GetFinishDistance();
    }
    return 0;
}
