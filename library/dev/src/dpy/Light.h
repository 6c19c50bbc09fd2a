#pragma once

#include <cstdint>

#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/spm/V3d.h"

namespace DPY {

struct Colour4
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;
};

// A directional light placed by a scene node: its position is the local
// matrix's position row, its direction the at row. The driver reads it when
// it sets lights; the back end rebuilds its device record on a change.
class AbstractLight
{
public:
    static const uint32_t kDirectional = 3;

    AbstractLight();
    virtual ~AbstractLight() = default;
    AbstractLight(const AbstractLight&) = delete;
    AbstractLight& operator=(const AbstractLight&) = delete;

    // Rebuilds the device light from the fields, clears the changed flag.
    virtual void UpdateDeviceLight() = 0;

    void SetType(uint32_t value);
    void SetColour(float red, float green, float blue, float alpha);
    void SetBackColour(float red, float green, float blue, float alpha);
    void SetPosition(const SPM::V3d& position);
    // Rebuilt with d as at and (d.z, d.x, d.y) as up hint, then orthonormalised.
    SPM::TNode& SetDirection(const SPM::V3d& direction);
    void SetChanged(bool value) { changed = value; }
    void SetCastsShadow(bool value);

    uint32_t GetType() const { return type; }
    const Colour4& GetColour() const { return colour; }
    const Colour4& GetBackColour() const { return backColour; }
    SPM::TNode& GetNode() { return node; }
    const SPM::TNode& GetNode() const { return node; }
    const SPM::V3d& GetPosition() const { return node.GetLocalMatrix().pos; }
    const SPM::V3d& GetDirection() const { return node.GetLocalMatrix().at; }
    bool IsChanged() const { return changed; }
    bool CastsShadow() const { return castsShadow; }

private:
    Colour4 colour;
    Colour4 backColour;
    bool changed = true;
    bool castsShadow = true;
    SPM::TNode node;
    uint32_t type = kDirectional;
};

} // namespace DPY
