#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "camera/CameraMvt.h"
#include "camera/Cameraman.h"

namespace Camera {

class GameCameraMovementInterface;
class MovementUpdateInterface;

// Owns the cameramen and knows the current one; without any it answers with
// its default cameraman.
class CameraDirector
{
public:
    CameraDirector(GameCameraMovementInterface& movement, uint32_t width, uint32_t height);
    CameraDirector(const CameraDirector&) = delete;
    CameraDirector& operator=(const CameraDirector&) = delete;
    virtual ~CameraDirector();

    void SetMovementListener(MovementUpdateInterface* value) { listener = value; }
    MovementUpdateInterface* GetMovementListener() const { return listener; }
    // Recorded only, until the camera files are read.
    bool LoadCAMFile(const std::string& path);
    const std::vector<std::string>& GetLoadedFiles() const { return loadedFiles; }

    Cameraman* CreateCameraman(const std::string& name, const std::string& type, const std::string& group);
    void RemoveCameraman(const std::string& name);
    // All of them, or all but the kept ones.
    void RemoveCameramen(bool keepKept);
    void SelectCameraman(Cameraman* cameraman);
    void SelectCameraman(size_t index);
    void SetNextCameraman();
    void Compute(float dt);
    void Update(float dt);
    void DebugDraw() {}

    Cameraman& GetCurrentCameraman() { return current ? *current : defaultCameraman; }
    const std::vector<Cameraman*>& GetCameramen() const { return cameramen; }
    GameCameraMovementInterface& GetMovement() const { return movement; }
    uint32_t GetWidth() const { return width; }
    uint32_t GetHeight() const { return height; }

private:
    GameCameraMovementInterface& movement;
    MovementUpdateInterface* listener = nullptr;
    uint32_t width;
    uint32_t height;
    Cameraman defaultCameraman;
    std::vector<Cameraman*> cameramen;
    Cameraman* current = nullptr;
    std::vector<std::string> loadedFiles;
};

} // namespace Camera
