#pragma once

#include "library/dev/src/lsd/DefinitionXmlLoader.h"

namespace Racqel {

// The tennis module's definitions loader: the ball ("ball"), then the level
// engine's types (agents, objects, triggers).
class DefinitionXmlLoader : public LSD::DefinitionXmlLoader
{
public:
    using LSD::DefinitionXmlLoader::DefinitionXmlLoader;
    ~DefinitionXmlLoader() override;

    LSD::EltDef_ABC* CreateElementDef(const std::string& type) override;
};

} // namespace Racqel
