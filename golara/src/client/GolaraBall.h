#pragma once

#include "zandor/src/Ball.h"
#include "zandor/src/BallDef.h"

namespace Golara {

// The soccer ball: the ball games' ball with four soccer flags, all false
// when it is made.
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

// Definitions of the type "ball" in soccer levels: a soccer ball with its
// shadow.
class BallDef : public Zandor::BallDef
{
public:
    using Zandor::BallDef::BallDef;
    ~BallDef() override;

protected:
    Zandor::Ball* NewBall(LSD::LoaderInformationInterface& information) const override;
};

} // namespace Golara
