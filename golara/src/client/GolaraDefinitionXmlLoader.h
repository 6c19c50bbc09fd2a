#pragma once

#include "client/GolaraBall.h"
#include "src/BallDef.h"

namespace Golara {

// The soccer definitions loader: "ball" (exact case), then the level
// engine's types.
class DefinitionXmlLoader : public Zandor::BallDefinitionXmlLoader<BallDef>
{
public:
    using Zandor::BallDefinitionXmlLoader<BallDef>::BallDefinitionXmlLoader;
    ~DefinitionXmlLoader() override;
};

} // namespace Golara
