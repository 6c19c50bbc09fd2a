#pragma once

#include <cstdint>

namespace DPY {

class AbstractDriver;
class AbstractTexture;

// The texture-stage set-ups of drawing without shaders, shared by the
// fixed-function effect, the 2D quads and the sprites.
namespace FixedFunctionStages {
// Stage 0 modulates texture and vertex colour, stage 1 the texture factor
// (the colour) and the result; stage 2 ends the chain.
void ApplyTextured(AbstractDriver& driver, AbstractTexture* texture, uint32_t colour);
// Colour and alpha straight from the vertex colour; the later stages off.
void ApplyUntextured(AbstractDriver& driver);
} // namespace FixedFunctionStages

} // namespace DPY
