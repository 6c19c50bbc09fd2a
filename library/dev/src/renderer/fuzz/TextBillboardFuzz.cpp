// Billboard lines carry text other players typed (names, chat balloons):
// whatever bytes arrive, the lines convert, lay out, scale and draw without
// a crash. The first byte picks the settings, the rest is split into lines
// at newlines.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/FixedMetricFont.h"
#include "library/dev/src/renderer/TextBillboard.h"
#include "library/dev/src/spm/CameraNode.h"

namespace {

void SetUpDisplay()
{
    DPY::CountingRenderer* const renderer = new DPY::CountingRenderer;
    DPY::Core::GetInstance()->SetRenderer(renderer);
    DPY::Screen screen;
    renderer->Initialize(nullptr, screen);
    // Creates the quad renderer up front, because the end of a run dereferences PeekInstance()
    // without a check.
    DPY::Immediate2dQuadRenderer::GetInstance();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Function statics are set up once per process, so later inputs share this display, the
    // texture and the font.
    static const bool ready = (SetUpDisplay(), true);
    (void)ready;
    static DPY::CountingTexture texture("Glyphs");
    static GUI::FixedMetricFont font(12.0f, 10.0f, 20.0f, &texture);
    if (size == 0)
        return 0;
    // The bits are shared: 0 to 3 switch options, while the shifts by 4, 5 and 6 below reuse the
    // upper ones as numbers.
    const std::uint8_t settings = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    Renderer::TextBillboard billboard;
    billboard.SetFont(&font);
    billboard.SetFrameShown((settings & 1) != 0);
    billboard.SetPlainFrame((settings & 2) != 0);
    if (settings & 4)
        billboard.SetFrameTexture(&texture);
    if (settings & 8)
        billboard.SetImageAfterFirstLine(&texture, SPM::V2d(0.0f, 0.0f), SPM::V2d(1.0f, float(settings >> 4)));
    std::size_t start = 0;
    // The bound is inclusive, so empty text still adds one line, and "ab\n" gives "ab" and "".
    // min() turns npos into the end of the text, after which start passes size() and the loop
    // ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const uint32_t line = billboard.AddLine(text.substr(start, end - start), 1.0f + float(settings >> 6),
                                                0xFFFFFFFFu);
        // Halving by bytes can cut a multi-byte character in two.
        billboard.SetLineText(line, text.substr(start, (end - start) / 2));
        start = end + 1;
    }
    // The index is 0 to 7 and may lie past the last line added.
    billboard.RemoveLine(settings >> 5);

    SPM::CameraNode camera;
    camera.SetViewportSize(800.0f, 600.0f);
    camera.SetNearFar(1.0f, 10000.0f);
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    // z runs from 0 to 255 * 15 = 3825, past the 3000 given to Prepare().
    matrix.pos = SPM::V3d(0.0f, 0.0f, float(settings) * 15.0f);
    billboard.SetMatrix(matrix);
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    // The second call runs on a billboard that is already prepared.
    billboard.Prepare(camera, 500.0f, 1500.0f, 3000.0f, 0.0f);
    billboard.Draw();
    DPY::Immediate2dQuadRenderer::PeekInstance()->FlushRender();
    return 0;
}
