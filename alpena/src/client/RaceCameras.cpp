/*
 * Implements the race cameras that follow or watch a skier, reading his position and velocity from
 * his level element. Each Compute first prepares what its view depends on, such as look direction,
 * pitch or zoom, and the two following cameras then hand over to the base class. All three also
 * write the skier's invisibility attribute every frame, so whichever camera computed last decides
 * whether he is drawn. Positions and speeds given to the base class are scaled by the inverse
 * camera rate.
 */
#include "alpena/src/client/RaceCameras.h"

#include <algorithm>
#include <utility>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/sys/Symbol.h"

namespace Alpena {

namespace {

const SYS::Symbol& InvisibleKey()
{
    static const SYS::Symbol key = SYS::Symbol::FromCString("IsInvisible");
    return key;
}

const SYS::Symbol& FallingKey()
{
    static const SYS::Symbol key = SYS::Symbol::FromCString("PHY_State_Falling");
    return key;
}

SPM::V3d NodeTranslation(LSD::Element* element)
{
    return element ? element->GetTransform().GetNode().GetWorldMatrix().pos : SPM::V3d(0.0f, 0.0f, 0.0f);
}

// The velocity the skier's physics writes into his element (cm/s).
SPM::V3d VelocityOf(LSD::Element* element)
{
    const auto* const agent = dynamic_cast<const LSD::Agent*>(element);
    return agent ? agent->GetVelocity() : SPM::V3d(0.0f, 0.0f, 0.0f);
}

// A purely vertical vector has no horizontal part left and comes back as zero.
SPM::V3d Flattened(SPM::V3d v)
{
    v.y = 0.0f;
    return v.NormalizeOrZero();
}

} // namespace

PlayerThirdPersonCamera::PlayerThirdPersonCamera(const std::string& name, LSD::Element* skier, LSD::Element* collider,
                                                 float cameraRate, DesignSource design)
    : SmoothThirdPersonCamera(name, skier, collider, cameraRate), design(std::move(design))
{
    lookSmoothing.enabled = true;
}

// The base class reads the table first, and its failure leaves this camera's own values untouched.
// The look smoothing is then put back to its unstarted state, so no velocity from an earlier
// configuration carries over.
bool PlayerThirdPersonCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    if (!SmoothThirdPersonCamera::ConstructFromConfig(table))
        return false;
    float smoothTime = 0.0f;
    LUA::GetTableField(smoothTime, "atSmoothCoef", table);
    lookSmoothing.smoothTime = smoothTime;
    lookSmoothing.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
    lookSmoothing.enabled = true;
    lookSmoothing.initialized = false;
    lookSmoothing.startPending = false;
    LUA::GetTableField(targetPitch, "pitch", table);
    LUA::GetTableField(canSmoothFrom, "canSmoothFrom", table);
    // The coefficient is copied here, so a later change of the design values shows only after
    // another configuration. Without a source it stays as it was, initially 0, which makes the
    // look target the skier's plain forward axis.
    if (design)
        coefAdjustAt = design().coefAjustCameraAt;
    return true;
}

void PlayerThirdPersonCamera::OnSelect(Camera* previous)
{
    SmoothThirdPersonCamera::OnSelect(previous);
    // This runs after the base class's selection so that the previous camera's position and angles
    // have the last word, and the view moves on from there instead of jumping.
    if (previous && previous->IsSmooth()) {
        SetPos(previous->GetPos());
        SetPitch(previous->GetPitch());
        SetYaw(previous->GetYaw());
    }
    // Starting on the target itself keeps the view from swinging round from a direction left over
    // from an earlier selection.
    lookDirection = ComputeLookTarget();
    lookSmoothing.start = lookDirection;
    lookSmoothing.startPending = true;
    lookSmoothing.velocity = SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d PlayerThirdPersonCamera::ComputeLookTarget()
{
    // The qualified call is needed: this class's own GetElementAt returns the smoothed direction,
    // which would feed the smoothing with its own output.
    const SPM::V3d at = FollowingCamera::GetElementAt();
    const SPM::V3d v = VelocityOf(element);
    // The threshold is 300 cm/s squared, so at 250 cm/s (62500) the skier's own axis is used. The
    // dot product keeps a backward slide from turning the camera round.
    const bool forwardsFast = SPM::V3d::Dot(at, v) > 0.0f && v.GetSquaredLength() > 90000.0f;
    const SPM::V3d h = Flattened(forwardsFast ? v : at);
    // With a coefficient of 0.5, an axis of (0, -0.6, 0.8) and its flattened (0, 0, 1) give (0,
    // -0.3, 0.9). The blend is not normalized.
    return at + (h - at) * coefAdjustAt;
}

void PlayerThirdPersonCamera::Compute(float dt)
{
    // The pitch moves by at most 0.1 per call, independent of dt: a gap of 0.25 closes in steps of
    // 0.1, 0.1 and 0.05.
    const float step = std::min(std::max(targetPitch - pitch, -0.1f), 0.1f);
    SetPitch(pitch + step);
    // The direction must be updated before the base class computes, because GetElementAt and
    // GetElementOrientation answer from it.
    lookDirection = lookSmoothing.Update(ComputeLookTarget(), dt);
    SmoothThirdPersonCamera::Compute(dt);
    if (element)
        element->SetAttribute(InvisibleKey(), 0.0);
}

SPM::V3d PlayerThirdPersonCamera::GetElementPos()
{
    return NodeTranslation(element) * inverseCameraRate;
}

SPM::Mtx3 PlayerThirdPersonCamera::GetElementOrientation()
{
    SPM::Mtx3 rotation;
    rotation.SetFromAtAndUp(GetElementAt(), GetElementUp());
    return rotation;
}

float PlayerThirdPersonCamera::GetFollowSpeed()
{
    return VelocityOf(element).GetLength() * inverseCameraRate;
}

PlayerEmbeddedCamera::PlayerEmbeddedCamera(LSD::Element* collider, LSD::Element* skier, const std::string& name,
                                           float cameraRate)
    : SmoothThirdPersonCamera(name, skier, collider, cameraRate)
{
}

void PlayerEmbeddedCamera::Compute(float dt)
{
    // A missing skier counts as not falling, which selects zoom level 1 and full shake.
    const bool falling = element && element->GetAttribute(FallingKey()) != 0.0;
    SetZoomLevel(falling ? 2 : 1);
    if (element)
        element->SetAttribute(InvisibleKey(), falling ? 0.0 : 1.0);
    // A factor of 0 makes the controller's GetShakeOffset return no offset during a fall.
    SetShakeFactor(falling ? 0.0f : 1.0f);
    SmoothThirdPersonCamera::Compute(dt);
}

SPM::V3d PlayerEmbeddedCamera::GetElementPos()
{
    return NodeTranslation(element) * inverseCameraRate;
}

float PlayerEmbeddedCamera::GetFollowSpeed()
{
    return VelocityOf(element).GetLength() * inverseCameraRate;
}

EndTrackCamera::EndTrackCamera(const std::string& name, LSD::Element* skier, float cameraRate, DesignSource design)
    : StaticCamera(name, cameraRate), skier(skier), design(std::move(design))
{
    // The slot captures this camera, and the scoped connection ends with it, so a skier destroyed
    // later cannot call into a deleted camera.
    if (skier)
        skierGone = skier->ConnectOnDestroyed([this] { this->skier = nullptr; });
}

EndTrackCamera::~EndTrackCamera() = default;

bool EndTrackCamera::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    if (!StaticCamera::ConstructFromConfig(table))
        return false;
    // Compute overwrites view.pos, so the configured position is kept apart; sliding from view.pos
    // itself would add up frame after frame.
    anchor = view.pos;
    return true;
}

void EndTrackCamera::Compute(float)
{
    const SPM::V3d w = NodeTranslation(skier) - anchor;
    const float distance = w.GetLength();
    SPM::V3d direction = w;
    direction.NormalizeOrZero();
    // At zero distance there is no direction to look in, and the previous one stays.
    if (distance > 0.0f)
        SetAt(direction.x, direction.y, direction.z);
    const float closeUp = design ? design().finishCloseUp : 0.0f;
    // With a close-up of 30 and a skier 2000 units away, the camera stands 600 units from its
    // anchor toward him.
    view.pos = anchor + direction * (closeUp * distance / 100.0f);
    if (skier)
        skier->SetAttribute(InvisibleKey(), 0.0);
}

} // namespace Alpena
