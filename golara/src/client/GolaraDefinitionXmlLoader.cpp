#include "golara/src/client/GolaraDefinitionXmlLoader.h"

namespace Golara {

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

} // namespace Golara
