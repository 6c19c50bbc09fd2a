#include "camera/Cameraman.h"

#include <algorithm>

#include <boost/lexical_cast.hpp>

#include "camera/CameraLog.h"
#include "camera/MovementInterfaces.h"
#include "spm/MathsXml.h"
#include "xml/Document.h"

namespace Camera {

Cameraman::Cameraman()
{
    seen.reserve(1000);
    UpdateOrientation();
}

Cameraman::Cameraman(const std::string& name, const std::string& type, const std::string& group)
    : Cameraman()
{
    this->name = name;
    this->type = type;
    this->group = group;
}

Cameraman::~Cameraman() = default;

bool Cameraman::ConstructFromXMLElement(const XML::Element& element)
{
    const XML::Element* const mtx = element.FindChild("mtx");
    if (!mtx) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Camera '%s' has no mtx !?!", name.c_str());
        return false;
    }
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    SPM::ReadMtx4x3FromXML(mtx, matrix);
    // The files hold the right and at rows the other way round.
    matrix.right *= -1.0f;
    matrix.at *= -1.0f;
    camera.SetLocalMatrix(matrix);

    const XML::Element* const parameters = element.FindChild("parameters");
    if (!parameters)
        return true;
    std::string parameterName;
    std::string parameterValue;
    for (const XML::Element* param = parameters->FindChild("param"); param; param = param->FindNextSibling("param")) {
        // An absent attribute keeps the previous parameter's text.
        param->GetAttribute("name", parameterName);
        param->GetAttribute("value", parameterValue);
        if (!ReadParameter(parameterName, parameterValue))
            SYS_LOG_DEBUG(Logger(), "Cameraman", "In camera '%s', parameter '%s' not used", name.c_str(),
                          parameterName.c_str());
    }
    return true;
}

bool Cameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    float number = 0.0f;
    if (parameter == "Fov" || parameter == "Near" || parameter == "Far") {
        if (!ReadParameterValue(number, value))
            return false;
        if (parameter == "Fov")
            SetFOV(number);
        else if (parameter == "Near")
            SetNearClip(number);
        else
            SetFarClip(number);
        return true;
    }
    if (parameter == "Group") {
        group = value;
        return true;
    }
    if (parameter == "CommandCategory") {
        AddCommandCategory(value);
        return true;
    }
    if (parameter == "IsLimitYaw")
        return ReadParameterValue(yawLimited, value);
    if (parameter == "YawMin")
        return ReadParameterValue(yawMin, value);
    if (parameter == "YawMax")
        return ReadParameterValue(yawMax, value);
    if (parameter == "IsLimitPitch")
        return ReadParameterValue(pitchLimited, value);
    if (parameter == "PitchMin")
        return ReadParameterValue(pitchMin, value);
    if (parameter == "PitchMax")
        return ReadParameterValue(pitchMax, value);
    return false;
}

void Cameraman::OnSelect(Cameraman*) {}

void Cameraman::OnUnselect() {}

void Cameraman::SetMatrix(const SPM::Mtx4x3& matrix)
{
    camera.SetLocalMatrix(matrix);
}

void Cameraman::UpdateOrientation()
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.GetRotation().SetFromEulerAngles(-pitch, yaw, 0.0f);
    SetMatrix(matrix);
}

void Cameraman::AdvanceTime(float) {}

void Cameraman::Compute(float)
{
    if (notifier)
        notifier->OnCameraMoved(camera);
}

void Cameraman::SetFOV(float degrees)
{
    if (degrees > 0.0f && degrees < 180.0f)
        camera.SetFieldOfView(degrees);
}

void Cameraman::SetPitch(float degrees)
{
    if (pitchLimited)
        degrees = std::min(std::max(degrees, pitchMin), pitchMax);
    if (degrees == pitch)
        return;
    pitch = degrees;
    UpdateOrientation();
}

void Cameraman::SetYaw(float degrees)
{
    if (yawLimited)
        degrees = std::min(std::max(degrees, yawMin), yawMax);
    if (degrees == yaw)
        return;
    yaw = degrees;
    UpdateOrientation();
}

void Cameraman::SetPitchLimits(bool limited, float minimum, float maximum)
{
    pitchLimited = limited;
    pitchMin = minimum;
    pitchMax = maximum;
}

void Cameraman::SetYawLimits(bool limited, float minimum, float maximum)
{
    yawLimited = limited;
    yawMin = minimum;
    yawMax = maximum;
}

void Cameraman::CopyCameraNode(const SPM::CameraNode& other)
{
    camera.SetAspect(other.GetAspect());
    camera.SetNearFar(other.GetNear(), other.GetFar());
    camera.SetLocalMatrix(other.GetLocalMatrix());
    camera.SetFieldOfView(other.GetFieldOfView());
    camera.SetProjectionType(other.GetProjectionType());
    camera.SetViewportSize(other.GetViewportWidth(), other.GetViewportHeight());
}

void Cameraman::CollectVisibleElements(WLD::AbstractSpatialPartitioning* partition, int32_t slot)
{
    seen.clear();
    if (partition)
        partition->CollectVisible(camera, slot, seen);
}

SPM::V3d Cameraman::GetScreenRayDir3d(float x, float y)
{
    SPM::V3d nearPoint;
    SPM::V3d direction;
    camera.GetPickingRay(SPM::V2d(x, y), nearPoint, direction);
    return direction;
}

bool Cameraman::ProjectOnScreen(const SPM::V3d& point, float& x, float& y, bool rightToLeft, float screenWidth)
{
    SPM::ProjectedPoint projected;
    if (!camera.ProjectWorldPoint(point, projected))
        return false;
    x = rightToLeft ? screenWidth - projected.x : projected.x;
    y = projected.y;
    return true;
}

bool Cameraman::ReadParameterValue(float& out, const std::string& text) const
{
    try {
        out = boost::lexical_cast<float>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Invalid parameter value in camera %s: %s", name.c_str(), text.c_str());
        return false;
    }
}

bool Cameraman::ReadParameterValue(bool& out, const std::string& text) const
{
    try {
        out = boost::lexical_cast<bool>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        SYS_LOG_ERROR(Logger(), "Cameraman", "Invalid parameter value in camera %s: %s", name.c_str(), text.c_str());
        return false;
    }
}

bool FollowingCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    if (!Cameraman::ConstructFromXMLElement(element))
        return false;
    fovMap.Set(fovMin, fovMax, fovAtMin, fovAtMax);
    shakeMap.Set(shakeMin, shakeMax, shakeAtMin, shakeAtMax);
    return true;
}

bool FollowingCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (Cameraman::ReadParameter(parameter, value))
        return true;
    const std::pair<const char*, float*> numbers[] = {
        {"FovMin", &fovMin},         {"FovMax", &fovMax},         {"FovAtMin", &fovAtMin},
        {"FovAtMax", &fovAtMax},     {"ShakeMin", &shakeMin},     {"ShakeMax", &shakeMax},
        {"ShakeAtMin", &shakeAtMin}, {"ShakeAtMax", &shakeAtMax},
    };
    for (const auto& number : numbers) {
        if (parameter == number.first)
            return ReadParameterValue(*number.second, value);
    }
    if (parameter == "RelativePos") {
        SPM::V3d read;
        if (!read.SetFromString(value))
            return false;
        relativePosition = read;
        return true;
    }
    return false;
}

void FollowingCameraman::Compute(float frameTime)
{
    Cameraman::Compute(frameTime);
    const float fov = fovMap.Evaluate(followInput);
    if (fov != 0.0f && fov != lastFov) {
        lastFov = fov;
        SetFOV(fov);
    }
}

void FollowingCameraman::GetFollowedPosition(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().pos : SPM::V3d::Zero();
}

void FollowingCameraman::GetFollowedUp(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().up : SPM::V3d::Zero();
}

void FollowingCameraman::GetFollowedAt(SPM::V3d& out)
{
    out = target ? target->GetWorldMatrix().at : SPM::V3d::Zero();
}

void FollowingCameraman::GetFollowedRotation(SPM::Mtx3& out)
{
    out = target ? target->GetWorldMatrix().GetRotation() : SPM::Mtx3::Zero();
}

void FollowingCameraman::GetFollowedMatrix(SPM::Mtx4x3& out)
{
    out = target ? target->GetWorldMatrix() : SPM::Mtx4x3::Zero();
}

bool StaticCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    // Not the following form: a static camera's maps stay constant.
    if (!Cameraman::ConstructFromXMLElement(element))
        return false;
    home = camera.GetLocalMatrix().pos;
    return true;
}

bool StaticCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (FollowingCameraman::ReadParameter(parameter, value))
        return true;
    if (parameter == "Position")
        return ReadParameterValue(zoom, value);
    return false;
}

void StaticCameraman::IncZoom(float delta)
{
    zoom = std::min(std::max(zoom + delta / 10.0f, 0.0f), 0.9f);
}

void StaticCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    if (!target)
        return;
    SPM::V3d followed;
    SPM::Mtx3 rotation;
    SPM::V3d followedUp;
    GetFollowedPosition(followed);
    GetFollowedRotation(rotation);
    GetFollowedUp(followedUp);
    const SPM::V3d aim = followed + relativePosition * rotation;
    SPM::V3d dir = aim - home;
    const float length = dir.GetSquaredLength() < 0.0001f ? 0.0f : dir.NormalizeAndGetLength();
    if (length == 0.0f)
        dir = SPM::V3d::Zero();
    const SPM::V3d right = SPM::V3d::Cross(followedUp, dir).NormalizeOrZero();
    const SPM::V3d up = SPM::V3d::Cross(dir, right);
    SetMatrix(SPM::Mtx4x3(SPM::Mtx3(right, up, dir), home + dir * (zoom * length)));
}

void EmbeddedCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    if (!target)
        return;
    SPM::Mtx3 followedRotation;
    SPM::V3d followed;
    GetFollowedRotation(followedRotation);
    GetFollowedPosition(followed);
    SPM::Mtx3 rotation;
    rotation.SetFromEulerAngles(-pitch, yaw, 0.0f);
    SetMatrix(SPM::Mtx4x3(rotation * followedRotation, followed + relativePosition * followedRotation));
}

bool ThirdPersonCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    if (!FollowingCameraman::ConstructFromXMLElement(element))
        return false;
    distance = distanceMax;
    tilt = SPM::Mtx3::RotX(-angle);
    return true;
}

bool ThirdPersonCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (FollowingCameraman::ReadParameter(parameter, value))
        return true;
    if (parameter == "DistanceMin")
        return ReadParameterValue(distanceMin, value);
    if (parameter == "DistanceMax")
        return ReadParameterValue(distanceMax, value);
    if (parameter == "DistanceStep")
        return ReadParameterValue(distanceStep, value);
    if (parameter == "Angle")
        return ReadParameterValue(angle, value);
    if (parameter == "LockedOnHorizon")
        return ReadParameterValue(lockedOnHorizon, value);
    if (parameter == "IgnoreTargetRot")
        return ReadParameterValue(ignoreTargetRot, value);
    return false;
}

void ThirdPersonCameraman::SetDistance(float value)
{
    distance = std::min(std::max(value, distanceMin), distanceMax);
}

void ThirdPersonCameraman::Compute(float frameTime)
{
    FollowingCameraman::Compute(frameTime);
    // Without a target the followed rotation is zero: the view would be singular.
    if (!target)
        return;
    orbit.SetFromEulerAngles(-pitch, yaw, 0.0f);
    SPM::Mtx3 followedRotation = SPM::Mtx3::Identity();
    if (!ignoreTargetRot)
        GetFollowedRotation(followedRotation);
    GetFollowedPosition(targetPosition);
    const SPM::Mtx3 view = tilt * orbit;
    const SPM::V3d offset = relativePosition - SPM::V3d(0.0f, 0.0f, distance) * view;
    cameraPosition = targetPosition + offset * followedRotation;
    SetMatrix(SPM::Mtx4x3(view * followedRotation, cameraPosition));
}

void DebugCameraman::OnSelect(Cameraman* previous)
{
    if (!previous)
        return;
    CopyCameraNode(previous->GetCamera());
    pitch = previous->GetPitch();
    yaw = previous->GetYaw();
}

void DebugCameraman::MoveLongitudinal(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    SPM::V3d dir(matrix.at.x, 0.0f, matrix.at.z);
    if (dir.GetSquaredLength() > 0.01f)
        dir.Normalize();
    else
        dir = SPM::V3d::Cross(matrix.right, SPM::V3d::UnitY());
    matrix.pos += dir * amount;
    SetMatrix(matrix);
}

void DebugCameraman::MoveLateral(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    SPM::V3d dir(matrix.right.x, 0.0f, matrix.right.z);
    if (dir.GetSquaredLength() > 0.01f)
        dir.Normalize();
    else
        dir = SPM::V3d::Cross(SPM::V3d::UnitY(), matrix.at);
    matrix.pos += dir * amount;
    SetMatrix(matrix);
}

void DebugCameraman::MoveVertical(float amount)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.pos.y += amount;
    SetMatrix(matrix);
}

void DebugCameraman::SetPos(const SPM::V3d& position)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.pos = position;
    SetMatrix(matrix);
}

void DebugCameraman::SetPitchYawRoll(float a, float b, float c)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.GetRotation().SetFromEulerAngles(a, b, c);
    SetMatrix(matrix);
}

} // namespace Camera
