#pragma once

#include "zandor/src/Ball.h"
#include "zandor/src/BallDef.h"

namespace Hoopra {

// The basketball: the ball game's ball with three flags of the basketball
// scripts, all false when it is made.
class Ball : public Zandor::Ball
{
public:
    using Zandor::Ball::Ball;
    ~Ball() override;

    // The ball game's methods, then the getters and setters of the flags.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    bool isPassTrajectory = false;
    bool isInShootTrajectory = false;
    bool hasBeenReceived = false;
};

// Definitions of the type "ball" in basketball levels.
class BallDef : public Zandor::BallDef
{
public:
    using Zandor::BallDef::BallDef;
    ~BallDef() override;

protected:
    Zandor::Ball* NewBall(LSD::LoaderInformationInterface& information) const override;
};

// The basketball definitions loader: "ball", then the level engine's types.
class DefinitionXmlLoader : public Zandor::BallDefinitionXmlLoader<BallDef>
{
public:
    using Zandor::BallDefinitionXmlLoader<BallDef>::BallDefinitionXmlLoader;
    ~DefinitionXmlLoader() override;
};

} // namespace Hoopra
