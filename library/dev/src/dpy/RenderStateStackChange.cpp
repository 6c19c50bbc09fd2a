#include "dpy/RenderStateStackChange.h"

#include "dpy/Core.h"
#include "dpy/Driver.h"

namespace DPY {
namespace Helper {

namespace {

// Direct3D 9 render-state numbers.
const uint32_t kAlphaTestEnable = 15;
const uint32_t kSourceBlend = 19;
const uint32_t kDestinationBlend = 20;
const uint32_t kAlphaReference = 24;
const uint32_t kAlphaFunction = 25;
const uint32_t kAlphaBlendEnable = 27;
const uint32_t kGreaterEqual = 7;

AbstractDriver* Driver()
{
    const Core* const core = Core::PeekInstance();
    const AbstractRenderer* const renderer = core ? core->GetRenderer() : nullptr;
    return renderer ? renderer->GetDriver() : nullptr;
}

uint32_t GetState(uint32_t state)
{
    AbstractDriver* const driver = Driver();
    return driver ? driver->GetRenderState(state) : 0;
}

void SetState(uint32_t state, uint32_t value)
{
    if (AbstractDriver* const driver = Driver())
        driver->SetRenderState(state, value);
}

} // namespace

void ApplyAlphaTest(uint32_t reference)
{
    SetState(kAlphaReference, reference);
    SetState(kAlphaTestEnable, reference < 255 ? 1 : 0);
    SetState(kAlphaFunction, kGreaterEqual);
}

void ApplyBlending(Blend::Mode source, Blend::Mode destination)
{
    const bool opaque = source == Blend::BLEND_ONE && destination == Blend::BLEND_ZERO;
    SetState(kAlphaBlendEnable, opaque ? 0 : 1);
    SetState(kSourceBlend, GetD3DFromBlendMode(source));
    SetState(kDestinationBlend, GetD3DFromBlendMode(destination));
}

AlphaTestStackChange::AlphaTestStackChange(uint32_t reference) : previous(GetState(kAlphaReference))
{
    ApplyAlphaTest(reference);
}

AlphaTestStackChange::~AlphaTestStackChange()
{
    ApplyAlphaTest(previous);
}

BlendingStackChange::BlendingStackChange(Blend::Mode source, Blend::Mode destination)
    : previousSource(GetBlendModeFromD3D(GetState(kSourceBlend))),
      previousDestination(GetBlendModeFromD3D(GetState(kDestinationBlend)))
{
    ApplyBlending(source, destination);
}

BlendingStackChange::~BlendingStackChange()
{
    ApplyBlending(previousSource, previousDestination);
}

} // namespace Helper
} // namespace DPY
