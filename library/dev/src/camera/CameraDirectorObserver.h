#pragma once

namespace Camera {

class Cameraman;

// Told of every switch of the director's current cameraman.
class CameraDirectorObserver
{
public:
    virtual void OnCameramanSelected(Cameraman* cameraman) = 0;
    virtual void OnCameramanUnselected(Cameraman* cameraman) = 0;

protected:
    ~CameraDirectorObserver() = default;
};

} // namespace Camera
