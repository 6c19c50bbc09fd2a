#pragma once

#include <vector>

#include "wld/AbstractSpatialPartitioning.h"

namespace Renderer {

// The shadow casters of the frame and the shadow switch.
class ShadowEngine
{
public:
    // Enabled as the graphic configuration's shadow switch says.
    ShadowEngine();
    virtual ~ShadowEngine() = default;
    ShadowEngine(const ShadowEngine&) = delete;
    ShadowEngine& operator=(const ShadowEngine&) = delete;

    bool IsShadowEngineEnabled() const { return enabled; }
    void SetShadowEngineEnabled(bool value) { enabled = value; }
    WLD::ElementList& GetShadowCasters() { return casters; }
    const WLD::ElementList& GetShadowCasters() const { return casters; }

private:
    WLD::ElementList casters;
    bool enabled = false;
};

} // namespace Renderer
