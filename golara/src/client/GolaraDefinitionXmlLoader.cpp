#include "client/GolaraDefinitionXmlLoader.h"

#include "client/GolaraBall.h"

namespace Golara {

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

LSD::EltDef_ABC* DefinitionXmlLoader::CreateElementDef(const std::string& type)
{
    if (type == "ball")
        return new BallDef(GetLoaderInformation(), GetComputations(), GetRender());
    return LSD::DefinitionXmlLoader::CreateElementDef(type);
}

} // namespace Golara
