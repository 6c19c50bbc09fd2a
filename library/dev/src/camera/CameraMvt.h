#pragma once

#include <map>
#include <string>

#include "library/dev/src/camera/Cameraman.h"

namespace Camera {

class GameCameraMovementInterface;

// The scriptable game camera: follows the game's target ("Follow"), rides
// its head ("Fps") or stays where scripts put it ("Free").
class CameraMvt : public Cameraman
{
public:
    enum Mode
    {
        Free = 0,
        Fps = 1,
        Follow = 2,
    };

    explicit CameraMvt(GameCameraMovementInterface& movement);

    // The base methods, the mode and placement ones, and a metatable through
    // which "IsFixed" and "IsFree" read and write the flags.
    void FillLuaSide(LuaPlus::LuaObject& table) override;
    void OnSelect(Cameraman* previous) override;
    void Compute(float frameTime) override;

    void SetCameraModeLUA(const std::string& text);
    const char* GetCameraModeLUA() const;
    int GetMode() const { return mode; }

    // The script parameters "IsFixed" and "IsFree"; null for any other name.
    bool* FindParameter(const std::string& parameter);
    void RegisterParameters();
    bool IsFixed() const { return fixed; }
    void SetFixed(bool value) { fixed = value; }
    bool IsFree() const { return free; }
    const SPM::V3d& GetTargetPoint() const { return targetPoint; }

    void SetPos(const SPM::V3d& position);
    void SetRot(const SPM::Mtx3& rotation);
    void SetPitchYawRoll(float a, float b, float c);
    void GetPitchYawRoll(float& a, float& b, float& c) const;
    void SetCamera(int index);
    void SetNextCamera();

private:
    SPM::V3d targetPoint;
    std::map<std::string, bool*> parameters;
    int mode = Follow;
    GameCameraMovementInterface& movement;
    bool fixed = false;
    bool free = false;
};

} // namespace Camera
