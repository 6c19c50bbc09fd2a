#include "client/DefinitionXmlLoader.h"

namespace Racqel {

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

LSD::EltDef_ABC* DefinitionXmlLoader::CreateElementDef(const std::string& type)
{
    return LSD::DefinitionXmlLoader::CreateElementDef(type);
}

} // namespace Racqel
