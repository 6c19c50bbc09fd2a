#include "golara/src/client/GolaraBall.h"

namespace Golara {

Ball::~Ball() = default;

void Ball::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Zandor::Ball::RegisterLuaMethods(table);
    LSD::Element* const self = this;
    Zandor::RegisterBallFlag<Ball, &Ball::isTeleporting>(table, self, "IsTeleporting", "SetIsTeleporting");
    Zandor::RegisterBallFlag<Ball, &Ball::isInPenaltyShot>(table, self, "IsInPenaltyShot", "SetInPenaltyShot");
    Zandor::RegisterBallFlag<Ball, &Ball::isInThrowIn>(table, self, "IsInThrowIn", "SetIsInThrowIn");
    Zandor::RegisterBallFlag<Ball, &Ball::hasEnteredGoalZone>(table, self, "HasEnteredGoalZone",
                                                              "SetHasEnteredGoalZone");
}

BallDef::~BallDef() = default;

Zandor::Ball* BallDef::NewBall(LSD::LoaderInformationInterface& information) const
{
    return new Ball(information, GetComputations(), GetRender());
}

} // namespace Golara
