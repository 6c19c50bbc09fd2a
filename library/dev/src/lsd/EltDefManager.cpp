/*
 * Keeps one element definition per name and answers lookups, reading a definition file on demand.
 * Registration enters each definition twice: into the owning map of all names, and as a plain
 * pointer into the object or agent map. Names are unique across both kinds. A search that finds
 * nothing ends at one shared empty definition instead of null.
 */
#include "library/dev/src/lsd/EltDefManager.h"

#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/Factory.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"

namespace LSD {

EltDefManager::EltDefManager(LoaderInformationInterface& information, GameComputationsInterface* computations,
                             GameRenderInterface* render)
    : information(information), computations(computations), render(render)
{
    if (Factory* const factory = information.GetFactory())
        loader.reset(factory->CreateDefinitionXmlLoader(&information, computations, render));
}

// Defaulted here because the header only forward-declares the loader and definition types, which
// the owning pointers need complete to delete them.
EltDefManager::~EltDefManager() = default;

EltDef_ABC* EltDefManager::GetElementDefinition(SYS::Symbol name) const
{
    const auto found = definitions.find(name);
    return found == definitions.end() ? nullptr : found->second.get();
}

bool EltDefManager::RegisterObject(ObjectDef* definition)
{
    if (!definition)
        return false;
    const SYS::Symbol name = definition->GetNameSymbol();
    // Only a warning: the map of all definitions refuses it below.
    if (agents.count(name))
        RegisterCheck("The object definition has already been defined as an agent: ", name.ToString());
    if (objects.count(name)) {
        RegisterCheck("The object definition already exists: ", name.ToString());
        return false;
    }
    // Catches a name held by an agent: that case logs the agent warning above and this one, then
    // refuses.
    if (definitions.count(name)) {
        RegisterCheck("The element definition already exists: ", name.ToString());
        return false;
    }
    // All checks come before the first insertion, so a refusal leaves the maps unchanged and
    // ownership with the caller.
    objects[name] = definition;
    definitions[name].reset(definition);
    return true;
}

bool EltDefManager::RegisterAgent(AgentDef* definition)
{
    if (!definition)
        return false;
    const SYS::Symbol name = definition->GetNameSymbol();
    if (agents.count(name)) {
        RegisterCheck("The agent definition already exists: ", name.ToString());
        return false;
    }
    if (definitions.count(name)) {
        RegisterCheck("The element definition already exists: ", name.ToString());
        return false;
    }
    agents[name] = definition;
    definitions[name].reset(definition);
    return true;
}

EltDef_ABC* EltDefManager::FindDefinition(const std::string& name)
{
    const SYS::Symbol symbol = SYS::Symbol::FromString(name);
    if (const auto agent = agents.find(symbol); agent != agents.end())
        return agent->second;
    if (const auto object = objects.find(symbol); object != objects.end())
        return object->second;
    // Without a loader, or when the load yields nothing, the search falls through to the empty
    // definition; this method does not record the miss in the maps.
    if (loader) {
        if (EltDef_ABC* const loaded = LoadDefinitions(*loader, *this, name, true))
            return loaded;
    }
    return GetEmptyDefinition();
}

EltDef_ABC* EltDefManager::GetEmptyDefinition()
{
    if (!emptyDefinition) {
        emptyDefinition = std::make_unique<ObjectDef>(&information, computations, render);
        emptyDefinition->InitializeWithoutFile("EmptyGeneratedDef");
    }
    return emptyDefinition.get();
}

EltDef_ABC* EltDefManager::InitializeWithoutFile(const std::string& name)
{
    if (EltDef_ABC* const existing = GetElementDefinition(name))
        return existing;
    std::unique_ptr<ObjectDef> definition(new ObjectDef(&information, computations, render));
    definition->InitializeWithoutFile(name);
    ObjectDef* const kept = definition.get();
    // On refusal the local owner deletes the definition. On success the map already owns it, so
    // release() must follow or it would be deleted twice.
    if (!RegisterObject(kept))
        return nullptr;
    definition.release();
    return kept;
}

void RegisterCheck(const char* message, const std::string& name)
{
    SYS_LOG_WARN(Logger(), "EltDefManager", "%s%s", message, name.c_str());
}

} // namespace LSD
