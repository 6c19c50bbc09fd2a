#include "camera/CameraDirector.h"

#include <algorithm>

#include "camera/CameraLog.h"
#include "camera/MovementInterfaces.h"

namespace Camera {

CameraDirector::CameraDirector(GameCameraMovementInterface& movement, uint32_t width, uint32_t height)
    : movement(movement), width(width), height(height), defaultCameraman("Default", "Default", "")
{
}

CameraDirector::~CameraDirector()
{
    for (Cameraman* cameraman : cameramen)
        delete cameraman;
}

bool CameraDirector::LoadCAMFile(const std::string& path)
{
    SYS_LOG_DEBUG(Logger(), "CameraDirector", "Camera file '%s' recorded", path.c_str());
    loadedFiles.push_back(path);
    return true;
}

Cameraman* CameraDirector::CreateCameraman(const std::string& name, const std::string& type,
                                           const std::string& group)
{
    Cameraman* const cameraman =
        type == "CameraMvt" ? new CameraMvt(movement, name, group) : new Cameraman(name, type, group);
    cameramen.push_back(cameraman);
    return cameraman;
}

void CameraDirector::RemoveCameraman(const std::string& name)
{
    const auto found = std::find_if(cameramen.begin(), cameramen.end(),
                                    [&name](const Cameraman* cameraman) { return cameraman->GetName() == name; });
    if (found == cameramen.end())
        return;
    if (*found == current)
        current = nullptr;
    delete *found;
    cameramen.erase(found);
}

void CameraDirector::RemoveCameramen(bool keepKept)
{
    std::vector<Cameraman*> kept;
    for (Cameraman* cameraman : cameramen) {
        if (keepKept && cameraman->IsKept()) {
            kept.push_back(cameraman);
            continue;
        }
        if (cameraman == current)
            current = nullptr;
        delete cameraman;
    }
    cameramen.swap(kept);
}

void CameraDirector::SelectCameraman(Cameraman* cameraman)
{
    if (!cameraman || std::find(cameramen.begin(), cameramen.end(), cameraman) != cameramen.end())
        current = cameraman;
}

void CameraDirector::SelectCameraman(size_t index)
{
    if (index < cameramen.size())
        current = cameramen[index];
}

void CameraDirector::SetNextCameraman()
{
    if (cameramen.empty())
        return;
    const auto found = std::find(cameramen.begin(), cameramen.end(), current);
    current = found == cameramen.end() || found + 1 == cameramen.end() ? cameramen.front() : *(found + 1);
}

void CameraDirector::Compute(float dt)
{
    for (Cameraman* cameraman : cameramen) {
        if (cameraman != current)
            cameraman->Update(dt);
    }
}

void CameraDirector::Update(float dt)
{
    Cameraman& camera = GetCurrentCameraman();
    camera.Update(dt);
    if (listener)
        listener->OnCameraMoved(camera.GetCamera());
}

} // namespace Camera
