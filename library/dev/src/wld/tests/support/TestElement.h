#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/wld/AbstractTreeElement.h"

namespace WLDTest {

// An element with a sphere or a box for volume, counting its visibility tests
// and what it was handed to the renderer with.
class TestElement : public WLD::AbstractTreeElement
{
public:
    TestElement(const SPM::V3d& center, float radius, const std::string& name = "Global");
    // An axis-aligned box between two corners.
    TestElement(const SPM::V3d& min, const SPM::V3d& max, const std::string& name);

    const CLN::Volume_ABC& GetVolume() const override { return *volume; }
    bool IsVisible(const CLN::GeometricObject_ABC& query) const override;
    bool AddToRenderLayer(int32_t layer, int32_t parameter) override;
    bool IsPickable() const override { return pickable; }

    void MoveTo(const SPM::V3d& center);
    void SetPickable(bool value) { pickable = value; }

    mutable int visibilityTests = 0;
    std::vector<std::pair<int32_t, int32_t>> renderedWith;

private:
    std::unique_ptr<CLN::Volume_ABC> volume;
    bool pickable = true;
};

using ElementPtr = std::unique_ptr<TestElement>;

// At `position` looking along +z: field of view 90 degrees, aspect 1.
SPM::CameraNode MakeCamera(const SPM::V3d& position, float nearDistance = 1.0f, float farDistance = 100.0f);

} // namespace WLDTest
