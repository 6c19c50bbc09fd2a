#include "camera/CameraMvt.h"

#include "camera/CameraLog.h"
#include "camera/MovementInterfaces.h"

namespace Camera {

namespace {

// Fixed orbit of the "Follow" mode.
const float followYaw = 45.0f;
const float followDistance = 650.0f;

} // namespace

CameraMvt::CameraMvt(GameCameraMovementInterface& movement) : movement(movement)
{
    type = "CameraMvt";
    SPM::Mtx4x3 start;
    start.SetOrbit(SPM::V3d(), 50.0f, -45.0f, 1000.0f);
    camera.SetLocalMatrix(start);
}

CameraMvt::CameraMvt(GameCameraMovementInterface& movement, const std::string& name, const std::string& group)
    : CameraMvt(movement)
{
    this->name = name;
    this->group = group;
}

void CameraMvt::OnSelect(Cameraman* previous)
{
    if (previous && free)
        CopyCameraNode(previous->GetCamera());
}

void CameraMvt::Compute(float frameTime)
{
    Cameraman::Compute(frameTime);
    if (fixed || free || !movement.HasTarget())
        return;
    SPM::Mtx4x3 next;
    if (mode == Fps) {
        movement.GetTargetMatrix(next);
    } else {
        SPM::V3d position;
        if (mode == Follow && movement.GetTargetPosition(position))
            targetPoint = position;
        float pitchAboutX = 0.0f;
        camera.GetLocalMatrix().GetEulerAnglesDegrees(&pitchAboutX, nullptr, nullptr);
        next.SetOrbit(targetPoint, pitchAboutX, followYaw, followDistance);
    }
    camera.SetLocalMatrix(next);
}

void CameraMvt::SetCameraModeLUA(const std::string& text)
{
    free = false;
    if (text == "Free") {
        mode = Free;
        free = true;
    } else if (text == "Follow") {
        mode = Follow;
    } else if (text == "Fps") {
        mode = Fps;
    } else {
        SYS_LOG_ERROR(Logger(), "CameraMvt", "unknown camera mode");
    }
}

const char* CameraMvt::GetCameraModeLUA() const
{
    switch (mode) {
    case Free:
        return "Free";
    case Fps:
        return "Fps";
    default:
        return "Follow";
    }
}

void CameraMvt::RegisterParameters()
{
    parameters["IsFixed"] = &fixed;
    parameters["IsFree"] = &free;
}

bool* CameraMvt::FindParameter(const std::string& parameter)
{
    const auto found = parameters.find(parameter);
    if (found != parameters.end())
        return found->second;
    SYS_LOG_WARN(Logger(), "CameraMvt", "Unknown camera parameter %s", parameter.c_str());
    return nullptr;
}

void CameraMvt::SetPos(const SPM::V3d& position)
{
    SPM::Mtx4x3 matrix = camera.GetLocalMatrix();
    matrix.pos = position;
    SetMatrix(matrix);
}

void CameraMvt::SetRot(const SPM::Mtx3& rotation)
{
    SetMatrix(SPM::Mtx4x3(rotation, camera.GetLocalMatrix().pos));
}

void CameraMvt::SetPitchYawRoll(float a, float b, float c)
{
    SPM::Mtx3 rotation;
    rotation.SetFromEulerAngles(a, b, c);
    SetRot(rotation);
}

void CameraMvt::GetPitchYawRoll(float& a, float& b, float& c) const
{
    camera.GetLocalMatrix().GetEulerAnglesDegrees(&a, &b, &c);
}

void CameraMvt::SetCamera(int index)
{
    movement.SelectCameraman(index);
}

void CameraMvt::SetNextCamera()
{
    movement.SelectNextCameraman();
}

} // namespace Camera
