#pragma once

#include <map>
#include <memory>
#include <string>

#include "library/dev/src/sys/Symbol.h"

namespace LSD {

class AgentDef;
class DefinitionXmlLoader;
class EltDef_ABC;
class Factory;
class GameComputationsInterface;
class GameRenderInterface;
class LoaderInformationInterface;
class ObjectDef;

// The element definitions by name; it owns them.
class EltDefManager
{
public:
    // The loader comes from the information's factory (none without one).
    EltDefManager(LoaderInformationInterface& information, GameComputationsInterface* computations,
                  GameRenderInterface* render);
    EltDefManager(const EltDefManager&) = delete;
    EltDefManager& operator=(const EltDefManager&) = delete;
    virtual ~EltDefManager();

    // Registered under that name, or null; loads nothing.
    EltDef_ABC* GetElementDefinition(SYS::Symbol name) const;
    EltDef_ABC* GetElementDefinition(const std::string& name) const
    {
        return GetElementDefinition(SYS::Symbol::FromString(name));
    }
    // False, with the refusal logged, when the name is taken (the caller
    // keeps the definition); the registry owns it otherwise.
    bool RegisterObject(ObjectDef* definition);
    bool RegisterAgent(AgentDef* definition);
    // Agents first, then objects, then the ".def" file of that name; the
    // empty generated definition when nothing gives one. Never null.
    EltDef_ABC* FindDefinition(const std::string& name);
    // "EmptyGeneratedDef", made once and kept outside the maps.
    EltDef_ABC* GetEmptyDefinition();
    // A registered object definition without file; the existing one when the
    // name is taken.
    EltDef_ABC* InitializeWithoutFile(const std::string& name);

    DefinitionXmlLoader* GetDefinitionLoader() const { return loader.get(); }
    size_t GetCount() const { return definitions.size(); }

private:
    LoaderInformationInterface& information;
    GameComputationsInterface* computations;
    GameRenderInterface* render;
    std::unique_ptr<DefinitionXmlLoader> loader;
    std::map<SYS::Symbol, std::unique_ptr<EltDef_ABC>> definitions;
    std::map<SYS::Symbol, ObjectDef*> objects;
    std::map<SYS::Symbol, AgentDef*> agents;
    std::unique_ptr<ObjectDef> emptyDefinition;
};

// The one report of a refused registration, at WARN.
void RegisterCheck(const char* message, const std::string& name);

} // namespace LSD
