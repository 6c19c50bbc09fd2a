#pragma once

#include <string>

namespace LSD {

class EltDef_ABC;
class EltDefManager;
class GameComputationsInterface;
class GameRenderInterface;
class LoaderInformationInterface;

// Maps the type words of ".def" entries to definition classes; game modules
// handle their own words and call the base for the others.
class DefinitionXmlLoader
{
public:
    DefinitionXmlLoader(LoaderInformationInterface* information, GameComputationsInterface* computations,
                        GameRenderInterface* render)
        : information(information), computations(computations), render(render)
    {
    }
    DefinitionXmlLoader(const DefinitionXmlLoader&) = delete;
    DefinitionXmlLoader& operator=(const DefinitionXmlLoader&) = delete;
    virtual ~DefinitionXmlLoader();

    // A new empty definition, or null for an unknown real type.
    virtual EltDef_ABC* CreateElementDef(const std::string& type);

    LoaderInformationInterface* GetLoaderInformation() const { return information; }
    GameComputationsInterface* GetComputations() const { return computations; }
    GameRenderInterface* GetRender() const { return render; }

private:
    LoaderInformationInterface* information;
    GameComputationsInterface* computations;
    GameRenderInterface* render;
};

// "Agent", "Object", "Trigger", or the word itself.
std::string GetRealDefinitionType(const std::string& type);

// The first of the four places that gives a definition: under
// "ModelsDefinitions", under "ExternalRoot", in the dynamic-content
// directory, then `name` itself (".def" added). The last definition
// registered, or null.
EltDef_ABC* LoadDefinitions(DefinitionXmlLoader& loader, EltDefManager& registry, const std::string& name,
                            bool withStyleSheet);
EltDef_ABC* LoadDefinitionFile(DefinitionXmlLoader& loader, EltDefManager& registry, const std::string& path,
                               bool withStyleSheet);

// Set by the dynamic content manager when it adds a search path.
void SetDynamicDefinitionsDirectory(const std::string& directory);
const std::string& GetDynamicDefinitionsDirectory();

} // namespace LSD
