#pragma once

namespace MDL {

// Whether blended model definitions build blended geometry (the graphic
// options switch it); on by default.
bool IsMeshBlendingEnabled();
void SetMeshBlendingEnabled(bool enabled);

} // namespace MDL
