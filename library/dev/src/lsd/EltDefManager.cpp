#include "lsd/EltDefManager.h"

#include "lsd/DefinitionXmlLoader.h"
#include "lsd/EltDef.h"
#include "lsd/Factory.h"
#include "lsd/LoaderInformationInterface.h"
#include "lsd/LsdLog.h"

namespace LSD {

EltDefManager::EltDefManager(LoaderInformationInterface& information, GameComputationsInterface* computations,
                             GameRenderInterface* render)
    : information(information), computations(computations), render(render)
{
    if (Factory* const factory = information.GetFactory())
        loader.reset(factory->CreateDefinitionXmlLoader(&information, computations, render));
}

EltDefManager::~EltDefManager() = default;

EltDef_ABC* EltDefManager::GetEltDef(SYS::Symbol name) const
{
    const auto found = definitions.find(name);
    return found == definitions.end() ? nullptr : found->second.get();
}

bool EltDefManager::RegisterObjectDef(ObjectDef* definition)
{
    const SYS::Symbol name = definition->GetNameSymbol();
    const char* refusal = nullptr;
    if (agents.count(name))
        refusal = "The object definition has already been defined as an agent: ";
    else if (objects.count(name))
        refusal = "The object definition already exists: ";
    else if (definitions.count(name))
        refusal = "The element definition already exists: ";
    if (refusal) {
        SYS_LOG_ERROR(Logger(), "EltDefManager", "%s%s", refusal, name.ToString().c_str());
        return false;
    }
    definitions[name].reset(definition);
    objects[name] = definition;
    return true;
}

bool EltDefManager::RegisterAgentDef(AgentDef* definition)
{
    const SYS::Symbol name = definition->GetNameSymbol();
    const char* refusal = nullptr;
    if (agents.count(name))
        refusal = "The agent definition already exists: ";
    else if (definitions.count(name))
        refusal = "The element definition already exists: ";
    if (refusal) {
        SYS_LOG_ERROR(Logger(), "EltDefManager", "%s%s", refusal, name.ToString().c_str());
        return false;
    }
    definitions[name].reset(definition);
    agents[name] = definition;
    return true;
}

EltDef_ABC* EltDefManager::InitializeWithoutFile(const std::string& name)
{
    if (EltDef_ABC* const existing = GetEltDef(name))
        return existing;
    std::unique_ptr<ObjectDef> definition(new ObjectDef(&information, computations, render));
    definition->InitializeWithoutFile(name);
    ObjectDef* const kept = definition.get();
    if (!RegisterObjectDef(kept))
        return nullptr;
    definition.release();
    return kept;
}

} // namespace LSD
