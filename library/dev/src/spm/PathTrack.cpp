/*
 * Loads a path track from an archive, keeping the template body and the Boost serialization
 * headers out of PathTrack.h.
 */
#include "library/dev/src/spm/PathTrack.h"

#include "library/dev/src/sys/ArchiveSerialization.h"

#include "library/dev/src/spm/PathTrackSerialization.h"

namespace SPM {

template <class V>
bool TrackLinearWithNURBS<V>::LoadFromArchive(SYS::IArchive& reader, TrackLinearWithNURBS& track)
{
    return reader.Load(track, "Track");
}

// Callers in other sources link against this instantiation; another vector type needs its own line
// here.
template bool TrackLinearWithNURBS<V3d>::LoadFromArchive(SYS::IArchive&, TrackLinearWithNURBS<V3d>&);

} // namespace SPM
