#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/PhysicElement.h"

namespace LSD {
class Level;
class LevelEngine;
} // namespace LSD

namespace Racqel {

namespace Common { class BallConfig; }

// The size and transparency of a ball's shadow at a height (centimetres).
struct BallShadowLook
{
    float scale = 0.0f;
    uint32_t alpha = 0;
};
BallShadowLook ComputeBallShadowLook(const Common::BallConfig& config, float height);

// The tennis ball of a level: a physical object with a shadow of its own on
// the ground under it, sized and faded by its height.
class Ball : public LSD::Object
{
public:
    using LSD::Object::Object;
    // The shadow belongs to the level.
    ~Ball() override;

    // The level's tennis configuration and the shadow "BallShadow_<name>".
    // A level still loading has no components yet: the ball then looks again
    // at its first compute, and without a tennis component logs an ERROR and
    // keeps the default configuration.
    void SetUp(LSD::LevelEngine* levels);

    void Compute() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void Show();
    void Hide();
    void UseVerticalShadowMode(bool value);
    LSD::Element* GetShadow() const { return shadow; }
    float GetRadius() const;
    bool IsVerticalShadowMode() const { return verticalShadowMode; }
    uint32_t GetShadowColor() const { return shadowColor; }
    const Common::BallConfig& GetConfig() const;

    static std::string GetShadowName(const std::string& ballName) { return "BallShadow_" + ballName; }

private:
    void UpdateShadow();
    bool FindLevelConfig(LSD::Level* level);
    void ResolvePendingConfig();

    LSD::Element* shadow = nullptr;
    bool verticalShadowMode = true;
    const Common::BallConfig* config = nullptr;
    bool configPending = false;
    uint32_t shadowColor = 0xFF000000u;
    // For a ball outside a tennis level.
    std::unique_ptr<Common::BallConfig> defaultConfig;
};

// Definitions of the type "ball".
class BallDef : public LSD::ObjectDef
{
public:
    using LSD::ObjectDef::ObjectDef;

    std::string GetTypeName() const override { return "ball"; }
    void SetDefaultAttributes() override;
    LSD::Element* CreateElement(const std::string& name) const override;
};

} // namespace Racqel
