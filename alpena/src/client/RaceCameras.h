#pragma once

#include <string>

#include <boost/signals2/connection.hpp>

#include "alpena/src/client/RaceCameraController.h"
#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"
#include "meridel/src/ThirdPersonCamera.h"

namespace Alpena {

// The chase camera behind the local skier: it looks along his smoothed
// direction of travel and draws him.
class PlayerThirdPersonCamera : public Meridel::SmoothThirdPersonCamera
{
public:
    PlayerThirdPersonCamera(const std::string& name, LSD::Element* skier, LSD::Element* collider, float cameraRate,
                            DesignSource design);
    ~PlayerThirdPersonCamera() override = default;

    void Compute(float dt) override;
    void OnSelect(Camera* previous) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool IsSmooth() const override { return canSmoothFrom; }
    SPM::V3d GetElementPos() override;
    SPM::V3d GetElementUp() override { return SPM::V3d(0.0f, 1.0f, 0.0f); }
    SPM::V3d GetElementAt() override { return lookDirection; }
    SPM::Mtx3 GetElementOrientation() override;
    float GetFollowSpeed() override;

    // The skier's forward axis pulled toward his horizontal direction of
    // travel when he moves forwards fast enough, else toward his own
    // forward axis flattened.
    SPM::V3d ComputeLookTarget();

    const SPM::V3d& GetLookDirection() const { return lookDirection; }
    const Meridel::CriticallyDampedSmoother& GetLookSmoothing() const { return lookSmoothing; }
    float GetCoefAdjustAt() const { return coefAdjustAt; }
    float GetTargetPitch() const { return targetPitch; }

private:
    SPM::V3d lookDirection{0.0f, 0.0f, 1.0f};
    Meridel::CriticallyDampedSmoother lookSmoothing;
    float coefAdjustAt = 0.0f;
    float targetPitch = 0.0f;
    bool canSmoothFrom = false;
    DesignSource design;
};

// The camera on the skier's head: his own body is hidden while he skis and
// shown, zoomed out, while he falls.
class PlayerEmbeddedCamera : public Meridel::SmoothThirdPersonCamera
{
public:
    PlayerEmbeddedCamera(LSD::Element* collider, LSD::Element* skier, const std::string& name, float cameraRate);
    ~PlayerEmbeddedCamera() override = default;

    void Compute(float dt) override;
    bool IsSmooth() const override { return false; }
    SPM::V3d GetElementPos() override;
    float GetFollowSpeed() override;
};

// At the finish line: slides from its anchor toward the arriving skier by
// Finish.CloseUp per cent of the distance and looks at him.
class EndTrackCamera : public Meridel::StaticCamera
{
public:
    EndTrackCamera(const std::string& name, LSD::Element* skier, float cameraRate, DesignSource design);
    ~EndTrackCamera() override;

    void Compute(float dt) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;

    const SPM::V3d& GetAnchor() const { return anchor; }
    LSD::Element* GetSkier() const { return skier; }

private:
    SPM::V3d anchor{0.0f, 0.0f, 0.0f};
    LSD::Element* skier;
    // The skier's destruction clears `skier`.
    boost::signals2::scoped_connection skierGone;
    DesignSource design;
};

} // namespace Alpena
