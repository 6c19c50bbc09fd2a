/*
 * Implements the test element, whose volume is either a sphere or a box, and a camera with fixed
 * lens settings. Visibility tests and render calls are recorded for tests to read back.
 */
#include "library/dev/src/wld/tests/support/TestElement.h"

namespace WLDTest {

TestElement::TestElement(const SPM::V3d& center, float radius, const std::string& name)
    : volume(new CLN::Sphere(center, radius))
{
    SetName(name);
}

TestElement::TestElement(const SPM::V3d& min, const SPM::V3d& max, const std::string& name)
{
    CLN::AABox* const box = new CLN::AABox;
    box->SetFromMinMax(min, max);
    volume.reset(box);
    SetName(name);
}

bool TestElement::IsVisible(const CLN::GeometricObject_ABC& query) const
{
    // Counted before the base class decides, so rejected queries count as well.
    ++visibilityTests;
    return AbstractTreeElement::IsVisible(query);
}

bool TestElement::AddToRenderLayer(int32_t layer, int32_t parameter)
{
    renderedWith.emplace_back(layer, parameter);
    return true;
}

void TestElement::MoveTo(const SPM::V3d& center)
{
    if (CLN::Sphere* const sphere = dynamic_cast<CLN::Sphere*>(volume.get())) {
        sphere->SetCenter(center);
        return;
    }
    // The static cast holds because the constructors create only spheres and boxes, and spheres
    // returned above. The box keeps its half size and only its centre changes.
    CLN::AABox* const box = static_cast<CLN::AABox*>(volume.get());
    box->SetFromHalfSizeAndCenter(box->GetHalfSize(), center);
}

SPM::CameraNode MakeCamera(const SPM::V3d& position, float nearDistance, float farDistance)
{
    SPM::CameraNode camera;
    camera.SetNearFar(nearDistance, farDistance);
    camera.SetFieldOfView(90.0f);
    camera.SetAspect(1.0f);
    camera.SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), position));
    return camera;
}

} // namespace WLDTest
