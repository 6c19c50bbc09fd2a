#pragma once

#include "lsd/EltDef.h"
#include "src/Ball.h"

namespace Golara {

// The soccer ball: the ball games' ball with four soccer flags.
class Ball : public Zandor::Ball
{
public:
    using Zandor::Ball::Ball;
    ~Ball() override;

    // The Zandor ball's methods, then the flags' getters and setters.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    bool isTeleporting = false;
    bool isInPenaltyShot = false;
    bool isInThrowIn = false;
    bool hasEnteredGoalZone = false;
};

// Definitions of the type "ball": a soccer ball with its shadow.
class BallDef : public LSD::ObjectDef
{
public:
    using LSD::ObjectDef::ObjectDef;
    ~BallDef() override;

    std::string GetTypeName() const override { return "ball"; }
    LSD::Element* CreateElement(const std::string& name) const override;
};

} // namespace Golara
