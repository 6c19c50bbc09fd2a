#pragma once

#include "lsd/DefinitionXmlLoader.h"

namespace Racqel {

// The tennis module's definitions loader: the level engine's types (agents,
// objects, triggers) until the tennis types join them.
class DefinitionXmlLoader : public LSD::DefinitionXmlLoader
{
public:
    using LSD::DefinitionXmlLoader::DefinitionXmlLoader;
    ~DefinitionXmlLoader() override;

    LSD::EltDef_ABC* CreateElementDef(const std::string& type) override;
};

} // namespace Racqel
