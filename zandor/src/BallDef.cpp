/*
 * Builds a ball element in a fixed order: made by NewBall, named, initialized from this
 * definition, then given its shadow.
 */
#include "zandor/src/BallDef.h"

#include "library/dev/src/lsd/GameEngine.h"
#include "zandor/src/Ball.h"

namespace Zandor {

BallDef::~BallDef() = default;

LSD::Element* BallDef::CreateElement(const std::string& name) const
{
    LSD::LoaderInformationInterface* const information = GetLoaderInformation();
    if (!information)
        return nullptr;
    Ball* const ball = NewBall(*information);
    // Must precede CreateBallShadow, because the shadow element's name is built from this one.
    ball->SetElementName(name);
    ball->Initialize(*this);
    auto* const engine = dynamic_cast<LSD::EngineLoaderInformation*>(information);
    ball->CreateBallShadow(engine ? engine->GetEngine().GetLevelEngine() : nullptr);
    return ball;
}

} // namespace Zandor
