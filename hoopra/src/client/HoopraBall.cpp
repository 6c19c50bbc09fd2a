/*
 * Adds three script-visible flags to the ball game's ball, and has the basketball definition make
 * that ball.
 */
#include "hoopra/src/client/HoopraBall.h"

namespace Hoopra {

Ball::~Ball() = default;

void Ball::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Zandor::Ball::RegisterLuaMethods(table);
    // The helper takes the object as an LSD::Element; the class and the member behind each flag
    // are given as template arguments.
    LSD::Element* const self = this;
    Zandor::RegisterBallFlag<Ball, &Ball::isPassTrajectory>(table, self, "IsPassTrajectory", "SetIsPassTrajectory");
    Zandor::RegisterBallFlag<Ball, &Ball::isInShootTrajectory>(table, self, "IsInShootTrajectory",
                                                               "SetIsInShootTrajectory");
    Zandor::RegisterBallFlag<Ball, &Ball::hasBeenReceived>(table, self, "HasBeenReceived", "SetHasBeenReceived");
}

BallDef::~BallDef() = default;

Zandor::Ball* BallDef::NewBall(LSD::LoaderInformationInterface& information) const
{
    return new Ball(information, GetComputations(), GetRender());
}

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

} // namespace Hoopra
