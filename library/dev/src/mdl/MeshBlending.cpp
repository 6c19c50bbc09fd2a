#include "library/dev/src/mdl/MeshBlending.h"

#include <atomic>

namespace MDL {

namespace {

// Read by the model loading thread while the loop thread applies options.
std::atomic<bool> meshBlending{true};

} // namespace

bool IsMeshBlendingEnabled()
{
    return meshBlending.load();
}

void SetMeshBlendingEnabled(bool enabled)
{
    meshBlending.store(enabled);
}

} // namespace MDL
