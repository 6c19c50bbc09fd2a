#pragma once

#include "golara/src/client/GolaraBall.h"
#include "zandor/src/BallDef.h"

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
