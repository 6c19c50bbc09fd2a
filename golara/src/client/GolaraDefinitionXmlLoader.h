#pragma once

#include "lsd/DefinitionXmlLoader.h"

namespace Golara {

// The soccer definitions loader: the ball ("ball", exact case), then the
// level engine's types.
class DefinitionXmlLoader : public LSD::DefinitionXmlLoader
{
public:
    using LSD::DefinitionXmlLoader::DefinitionXmlLoader;
    ~DefinitionXmlLoader() override;

    LSD::EltDef_ABC* CreateElementDef(const std::string& type) override;
};

} // namespace Golara
