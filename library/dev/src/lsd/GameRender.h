#pragma once

#include <cstdint>
#include <utility>

namespace Camera { class CameraDirector; }
namespace SPM { class CameraNode; }

namespace LSD {

// What level code needs of the engine's cameras and screen.
class GameRenderInterface
{
public:
    virtual SPM::CameraNode* GetCurrentCamera() = 0;
    virtual Camera::CameraDirector* GetCameraDirector() = 0;
    // Width and height in pixels.
    virtual std::pair<int32_t, int32_t> GetScreenSize() = 0;

protected:
    ~GameRenderInterface() = default;
};

} // namespace LSD
