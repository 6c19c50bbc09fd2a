/*
 * Hooks into the GUI's drawing through the quad listener and keeps a copy of each quad, in drawing
 * order, for a test to inspect. The constructor first measures the display layer's offset, then
 * installs the listener that subtracts it; the destructor removes the listener.
 */
#pragma once

#include <array>
#include <vector>

#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/gui/RenderParameters.h"

namespace GUI::Testing {

// Every GUI quad drawn while it lives, with the display layer's pixel
// offset taken back out of the positions.
class QuadRecorder
{
public:
    struct Quad
    {
        DPY::AbstractTexture* texture = nullptr;
        std::array<float, 4> x{};
        std::array<float, 4> y{};
        std::array<float, 4> u{};
        std::array<float, 4> v{};
        uint32_t colour = 0;
        float Left() const { return x[0]; }
        float Top() const { return y[0]; }
        // Corner 3 lies opposite corner 0, so their difference spans the quad.
        float Width() const { return x[3] - x[0]; }
        float Height() const { return y[3] - y[0]; }
    };

    QuadRecorder()
    {
        DPY::Immediate2dQuad probe;
        // A corner set to (0, 0) comes back as the bare offset.
        probe.SetCorner(0, SPM::V2d(0.0f, 0.0f));
        offsetX = probe.GetVertex(0).position.x;
        offsetY = probe.GetVertex(0).position.y;
        RenderParameters::SetQuadListener([this](const DPY::Immediate2dQuad& quad) {
            Quad seen;
            seen.texture = quad.GetTexture();
            for (unsigned i = 0; i < 4; ++i) {
                const DPY::QuadVertex& vertex = quad.GetVertex(i);
                seen.x[i] = vertex.position.x - offsetX;
                seen.y[i] = vertex.position.y - offsetY;
                seen.u[i] = vertex.u;
                seen.v[i] = vertex.v;
            }
            // Only the first vertex's colour is kept.
            seen.colour = quad.GetVertex(0).colour;
            quads.push_back(seen);
        });
    }
    ~QuadRecorder() { RenderParameters::SetQuadListener(nullptr); }
    // The listener captures this, so a copy would not be the one recording.
    QuadRecorder(const QuadRecorder&) = delete;
    QuadRecorder& operator=(const QuadRecorder&) = delete;

    std::vector<Quad> quads;

private:
    float offsetX = 0.0f;
    float offsetY = 0.0f;
};

} // namespace GUI::Testing
