/*
 * Tilts one ski to the ground by casting a front and a rear ray and turning the ankle bone of the
 * animated pose. Binding finds the rays, nodes and bones once and sets the model pointer last, so
 * a null model marks an inert blade that the frame methods skip. PlaceRays poses the leg from the
 * mixer and carries the rays to the foot; Update then casts them, turns the smoothed distances
 * into two angles and writes these into the mixer's pose. Update relies on the ray and foot
 * placement left by the latest PlaceRays.
 */
#include "alpena/src/client/SkiBlade.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Body.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/ContactRecord.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"

namespace Alpena {

namespace {

const double kRadiansToDegrees = 57.29577791868205;
const double kDegreesToRadians = 0.017453292519943295;

struct LegNames
{
    const char* frontRay;
    const char* rearRay;
    const char* foot;
    const char* knee;
    const char* ankle;
    const char* hip;
};

// Entry 0 is the left leg; Bind uses entry 1 for any other index.
const LegNames kLegs[2] = {
    {"FrontLeftSkiRay", "RearLeftSkiRay", "Foot_Left", "_JT_DRV_L_Knee", "_JT_DRV_L_Ankle", "_JT_DRV_L_Hip"},
    {"FrontRightSkiRay", "RearRightSkiRay", "Foot_Right", "_JT_DRV_R_Knee", "_JT_DRV_R_Ankle", "_JT_DRV_R_Hip"},
};
const char* const kRootName = "_JT_DRV_Root";

MDL::Model* ModelOf(LSD::PhysicElement* skier)
{
    LSD::AbstractModel* const model = skier ? skier->GetModel() : nullptr;
    return model ? model->GetInstance() : nullptr;
}

// Only the first contact counts, and a ray without contacts reads as kNoGround.
float FirstDepth(const PHY::Geoms::Geom& ray)
{
    const std::vector<PHY::ContactRecord>& contacts = ray.GetContacts();
    return contacts.empty() ? SkiBlade::kNoGround : static_cast<float>(contacts.front().GetDepth());
}

// A model without a skeleton is taken as unscaled.
float PositionScale(MDL::Model& model, std::int32_t bone)
{
    const MDL::Skeleton* const skeleton = model.GetBody().GetSkeleton();
    return skeleton ? skeleton->GetBone(static_cast<std::uint32_t>(bone)).GetPositionScale() : 1.0f;
}

SPM::Mtx4x3 MatrixOf(const MDL::AnimKey& key, float scale)
{
    return SPM::Mtx4x3(key.rotation.GetMatrix(), key.position * scale);
}

bool Finite(const SPM::Mtx4x3& m)
{
    return m.right.IsFinite() && m.up.IsFinite() && m.at.IsFinite() && m.pos.IsFinite();
}

} // namespace

SkiBlade::SkiBlade(std::uint32_t index) : index(index) {}

// A null skier gives a null body and model, which Bind treats like a skier without ski rays: the
// blade stays inert with only a debug message.
SkiBlade::SkiBlade(LSD::PhysicElement* skier, std::uint32_t index, const AlpenaLuaAccessor& design)
    : SkiBlade(skier ? skier->GetBody() : nullptr, ModelOf(skier), index, design)
{
}

SkiBlade::SkiBlade(PHY::Element* body, MDL::Model* skierModel, std::uint32_t index, const AlpenaLuaAccessor& design)
    : index(index)
{
    CopyDesign(design);
    Bind(body, skierModel);
}

// The values are copied, so a change in the design record reaches the blade only through another
// call. The ray offset is in the foot's space, set back along z by the rear ski length, and
// ApplyToAnkle uses the same point as its pivot.
void SkiBlade::CopyDesign(const AlpenaLuaAccessor& design)
{
    rayOriginToSki = design.rayOriginToSki;
    rearSkiLength = design.rearSkiLength;
    frontSkiLength = design.frontSkiLength;
    maxRearAngle = design.maxRearAngle;
    maxAnkleAngle = design.maxAnkleAngle;
    enableRearSmoothing = design.enableRearSmoothing;
    contactSmoothSpeed = design.contactSmoothSpeed;
    rayOffset = SPM::V3d(0.0f, design.raysYOffsetFromAnkle, -design.rearSkiLength);
}

void SkiBlade::Bind(PHY::Element* body, MDL::Model* skierModel)
{
    // Model data may lack a part of the leg: the blade then stays inert
    // rather than reach for it every frame.
    const auto inert = [this](const char* what, const char* name) {
        SYS_LOG_WARN(GetLogger(), "SkiBlade", "Ski blade %u stays inert: no %s \"%s\"", index, what, name);
    };
    const LegNames& names = kLegs[index != 0 ? 1 : 0];
    frontRay = body ? body->FindGeomByName(names.frontRay) : nullptr;
    rearRay = body ? body->FindGeomByName(names.rearRay) : nullptr;
    rayActor = frontRay ? frontRay->GetActor() : nullptr;
    // A rigid skier (no ski ray on either leg) has no legs to pose: that is
    // its design, not a fault of its data.
    const bool rigid = std::none_of(std::begin(kLegs), std::end(kLegs), [body](const LegNames& leg) {
        return body && (body->FindGeomByName(leg.frontRay) || body->FindGeomByName(leg.rearRay));
    });
    if (rigid) {
        SYS_LOG_DEBUG(GetLogger(), "SkiBlade", "Ski blade %u stays inert: the skier has no ski rays", index);
        return;
    }
    if (!frontRay || !rayActor)
        return inert("ray", names.frontRay);
    if (!rearRay)
        return inert("ray", names.rearRay);
    if (!skierModel)
        return inert("model for", names.foot);
    struct Wanted
    {
        const char* name;
        SPM::TNode** node;
        std::int32_t* bone;
    };
    // The foot needs only its node, since its bone is never read from or written to the pose; the
    // other four need both.
    const Wanted wanted[] = {{names.foot, &foot, nullptr},     {names.knee, &knee, &kneeBone},
                             {names.ankle, &ankle, &ankleBone}, {names.hip, &hip, &hipBone},
                             {kRootName, &root, &rootBone}};
    const MDL::Skeleton* const skeleton = skierModel->GetBody().GetSkeleton();
    for (const Wanted& part : wanted) {
        const SYS::Symbol symbol = SYS::Symbol::FromCString(part.name);
        *part.node = skierModel->GetNode(symbol);
        if (!*part.node)
            return inert("node", part.name);
        if (!part.bone)
            continue;
        *part.bone = skeleton ? skeleton->GetBoneIndex(symbol) : -1;
        // A missing skeleton gives -1 as well, so every bone index is non-negative once the model
        // is set.
        if (*part.bone < 0)
            return inert("bone", part.name);
    }
    // Set only after every lookup has succeeded: the frame methods test this pointer alone and
    // then use the nodes and bones without further null checks.
    model = skierModel;
}

// The value is a cubed divisor in Smooth, so a smaller one lets the distances change faster. NaN
// needs its own test because std::clamp would pass it through.
void SkiBlade::SetContactSmoothing(float value)
{
    // NaN reads as the smallest value.
    contactSmoothing = std::isnan(value) ? kMinContactSmoothing : std::clamp(value, kMinContactSmoothing, 1.0f);
}

void SkiBlade::Reset()
{
    ankleAngle = 0.0f;
    rearAngle = 0.0f;
    ResetContacts();
}

// Clears the history that Smooth starts from, without touching the angles.
void SkiBlade::ResetContacts()
{
    frontDistance = kNoGround;
    rearDistance = kNoGround;
}

void SkiBlade::PlaceRays()
{
    MDL::AnimationMixer_ABC* const mixer = model ? model->GetMixer() : nullptr;
    if (!mixer)
        return;
    const MDL::PlainPosture& pose = mixer->GetPosture();
    const std::pair<SPM::TNode*, std::int32_t> leg[] = {{ankle, ankleBone}, {knee, kneeBone}, {hip, hipBone},
                                                        {root, rootBone}};
    for (const auto& [node, bone] : leg) {
        // The pose may hold fewer bones than the skeleton the indices came from; the rays then
        // keep their last placement.
        if (static_cast<std::uint32_t>(bone) >= pose.GetBoneCount())
            return;
        node->SetLocalMatrix(MatrixOf(pose[static_cast<std::size_t>(bone)], PositionScale(*model, bone)));
    }
    // The foot's world matrix is read only after the leg's nodes have their new local matrices, so
    // that the rays follow the current pose. The left factor applies first, which makes rayOffset
    // an offset in the foot's own space.
    const SPM::Mtx4x3& footWorld = foot->GetWorldMatrix();
    const SPM::Mtx4x3 rays = SPM::Mtx4x3(rayOffset) * footWorld;
    // A pose without a playing clip is all zeros: the rays stay where they were.
    if (Finite(rays) && rays.GetRotation().right.GetSquaredLength() > 0.0f)
        rayActor->SetGeomsMatrix(rays);
}

void SkiBlade::Update()
{
    if (!model)
        return;
    CastRays();
    ComputeAngles();
    ApplyToAnkle();
}

void SkiBlade::CastRays()
{
    if (!rayActor)
        return;
    // Old contacts must go first, or FirstDepth could return one from an earlier cast.
    frontRay->ClearContacts();
    rearRay->ClearContacts();
    // The actor is enabled just for this query and is disabled again before the distances are
    // read.
    rayActor->SetEnabled(true);
    rayActor->CollideWithWorld();
    rayActor->SetEnabled(false);
    const float frontHit = FirstDepth(*frontRay);
    const float rearHit = FirstDepth(*rearRay);
    // The rear distance may follow its ray directly, by design setting; the front one is always
    // smoothed.
    rearDistance = enableRearSmoothing ? Smooth(rearDistance, rearHit) : rearHit;
    frontDistance = Smooth(frontDistance, frontHit);
}

// Limits how fast a distance grows, while ground coming closer takes effect at once. With
// rayOriginToSki 50 and maxStep 2, going from 30 to a hit at 45 gives 32, but going from 45 to a
// hit at 30 first gives 43 and the final minimum brings it to 30.
float SkiBlade::Smooth(float previous, float hit) const
{
    const float target = std::min(hit, rayOriginToSki);
    // Dividing by the cube makes this sensitive: a smoothing of 0.5 allows eight times
    // contactSmoothSpeed per call.
    const float maxStep = contactSmoothSpeed / (contactSmoothing * contactSmoothing * contactSmoothing);
    const float result = previous + std::clamp(target - previous, -maxStep, maxStep);
    return std::min(result, hit);
}

void SkiBlade::ComputeAngles()
{
    ankleAngle = 0.0f;
    rearAngle = 0.0f;
    // Ground nearer than the ski's rest distance pitches the ankle. With rayOriginToSki 50,
    // rearDistance 40 and rearSkiLength 80, atan2(10, 80) is about 7.1 degrees.
    if (rearDistance > 0.0f && rearDistance < rayOriginToSki)
        ankleAngle = static_cast<float>(std::atan2(rayOriginToSki - rearDistance, rearSkiLength) * kRadiansToDegrees);
    // The limit comes before the next step, which must work from the pitch actually applied.
    ankleAngle = std::min(ankleAngle, maxAnkleAngle);
    // This is how far the front of the ski would sit below the ground after the ankle's pitch.
    // Continuing with frontSkiLength 100 and frontDistance 45 gives 12.5 + 5 = 17.5, and the rear
    // angle becomes -atan2(17.5, 180), about -5.6 degrees. A result of zero or less needs no
    // correction.
    const double y = std::tan(ankleAngle * kDegreesToRadians) * frontSkiLength + (rayOriginToSki - frontDistance);
    if (y > 0.0)
        rearAngle = static_cast<float>(-std::atan2(y, frontSkiLength + rearSkiLength) * kRadiansToDegrees);
    rearAngle = std::max(rearAngle, -maxRearAngle);
}

// Changes the pose's key in place and leaves the ankle node alone. It turns the key as it stands,
// so a second call on the same pose would add the pitch again.
void SkiBlade::ApplyToAnkle()
{
    MDL::AnimationMixer_ABC* const mixer = model ? model->GetMixer() : nullptr;
    if (!mixer || static_cast<std::uint32_t>(ankleBone) >= mixer->GetPosture().GetBoneCount())
        return;
    // The mixer's pose is its own, not constant; its interface only lends it read-only.
    MDL::AnimKey& key = const_cast<MDL::PlainPosture&>(mixer->GetPosture())[static_cast<std::size_t>(ankleBone)];
    const float scale = PositionScale(*model, ankleBone);
    // The pitch is the left factor and so acts in the ankle's own space, before the key's rotation
    // and position.
    const SPM::Mtx4x3 pitched = SPM::Mtx4x3(SPM::V3d(1.0f, 0.0f, 0.0f), ankleAngle) * MatrixOf(key, scale);
    SPM::TNode* const parent = ankle->GetParent();
    const SPM::Mtx4x3 parentWorld = parent ? parent->GetWorldMatrix() : SPM::Mtx4x3::Identity();
    // The rear pitch turns about the ski's rear contact, on the ankle's own x axis.
    const SPM::Mtx4x3 world = pitched * parentWorld;
    const SPM::V3d pivot = rayOffset * foot->GetWorldMatrix();
    SPM::V3d axis = world.right;
    axis.Normalize();
    // Read left to right: the pivot moves to the origin, the turn is made, and the pivot moves
    // back, so the pivot point itself stays in place.
    const SPM::Mtx4x3 aboutPivot =
        SPM::Mtx4x3(pivot * -1.0f) * SPM::Mtx4x3(axis, rearAngle) * SPM::Mtx4x3(pivot);
    // The turn was made in world space; the parent's inverse brings the result back to the local
    // space that keys use.
    const SPM::Mtx4x3 local = world * aboutPivot * parentWorld.GetInverse();
    // A non-finite matrix or a zero scale, which would divide by zero below, leaves the key as the
    // animation set it.
    if (!Finite(local) || scale == 0.0f)
        return;
    key.rotation.SetFromMatrix(local.GetRotation());
    // This undoes the scaling of MatrixOf: with a scale of 2, a key position of 3 became 6 and is
    // stored as 3 again if nothing moved it.
    key.position = local.pos * (1.0f / scale);
}

} // namespace Alpena
