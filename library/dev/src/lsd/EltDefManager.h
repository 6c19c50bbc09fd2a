#pragma once

#include <map>
#include <memory>
#include <string>

#include "sys/Symbol.h"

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

    EltDef_ABC* GetEltDef(SYS::Symbol name) const;
    EltDef_ABC* GetEltDef(const std::string& name) const { return GetEltDef(SYS::Symbol::FromString(name)); }
    // False, with the refusal logged, when the name is taken; the registry
    // owns the definition otherwise.
    bool RegisterObjectDef(ObjectDef* definition);
    bool RegisterAgentDef(AgentDef* definition);
    // A registered object definition without file; the existing one when the
    // name is taken.
    EltDef_ABC* InitializeWithoutFile(const std::string& name);

    DefinitionXmlLoader* GetLoader() const { return loader.get(); }
    size_t GetCount() const { return definitions.size(); }

private:
    LoaderInformationInterface& information;
    GameComputationsInterface* computations;
    GameRenderInterface* render;
    std::unique_ptr<DefinitionXmlLoader> loader;
    std::map<SYS::Symbol, std::unique_ptr<EltDef_ABC>> definitions;
    std::map<SYS::Symbol, ObjectDef*> objects;
    std::map<SYS::Symbol, AgentDef*> agents;
};

} // namespace LSD
