/*
 * Makes a ball definition for the exact type "ball" and leaves every other type, whatever its
 * spelling, to the base loader.
 */
#include "racqel/src/client/DefinitionXmlLoader.h"

#include "racqel/src/client/Ball.h"

namespace Racqel {

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

LSD::EltDef_ABC* DefinitionXmlLoader::CreateElementDef(const std::string& type)
{
    // Exact: "Ball" is no tennis word.
    if (type == "ball")
        return new BallDef(GetLoaderInformation(), GetComputations(), GetRender());
    return LSD::DefinitionXmlLoader::CreateElementDef(type);
}

} // namespace Racqel
