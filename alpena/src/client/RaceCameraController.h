#pragma once

#include <functional>
#include <string>

#include "platform/luaplus/LuaObject.h"
#include "meridel/src/CameraManager.h"

namespace LSD {
class Element;
class LevelEngine;
} // namespace LSD

namespace Alpena {

class AlpenaLuaAccessor;

// The ski design values, read from the scripts at their first use.
using DesignSource = std::function<const AlpenaLuaAccessor&()>;

// The race's camera manager: the city manager, whose configurations can also
// make the three race cameras, with a shake that jolts from side to side.
class RaceCameraController : public Meridel::CameraManager
{
public:
    static constexpr float kCameraRate = 1.0f;
    static constexpr const char* kColliderName = "CameraCollider_LUA";

    // Binds the configuration table at once (its Lua methods and callbacks).
    // Elements are looked up in the level engine's current level.
    RaceCameraController(LSD::LevelEngine* levelEngine, LuaPlus::LuaObject configuration, DesignSource design,
                         ::Camera::CameraDirector* director = nullptr);
    // The same over another source of level elements, which outlives it.
    RaceCameraController(Meridel::CameraManagerLevel& elements, LuaPlus::LuaObject configuration,
                         DesignSource design, ::Camera::CameraDirector* director = nullptr);
    ~RaceCameraController() override;

    SPM::V3d GetShakeOffset(float dt) override;

    const LuaPlus::LuaObject& GetConfiguration() const { return GetLuaObject(); }
    float GetShakePhase() const { return shakePhase; }
    // Controllers alive in the process.
    static int GetLiveCount() { return liveCount; }

protected:
    // "PlayerThirdPerson", "PlayerEmbeddedCamera" and "EndTrackCamera"; the
    // city's classes otherwise.
    std::unique_ptr<Meridel::Camera> MakeCamera(const std::string& kind, const std::string& name,
                                                LSD::Element* target) override;

private:
    void Bind(LuaPlus::LuaObject& configuration);
    LSD::Element* FindLevelElement(const std::string& name) { return level ? level->FindLevelElement(name) : nullptr; }

    Meridel::LevelEngineCameraLevel levelEngineElements{nullptr};
    DesignSource design;
    static inline int liveCount = 0;
};

} // namespace Alpena
