/*
 * Keeps loaded effect definitions in a map by name and holds the directories that loading
 * searches. GetDefinition answers from the map or goes through LoadDefinition, whose
 * EffectDefinition asks this handler for its effect directories. The shared shading effect lives
 * in a file-level pointer, made by the constructor and deleted by the destructor, so static access
 * works without an instance.
 */
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

#include <algorithm>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/vfx/EffectDefinition.h"

namespace VFX {

namespace {

// Kind 2 of the renderer's factory: fixed function.
constexpr uint32_t kFixedFunctionEffect = 2;

DPY::AbstractShadingEffect* sharedShadingEffect = nullptr;

// False for a directory that cannot be searched; removes its earlier entry.
bool Prepare(std::vector<SYS::Uri>& list, const std::string& directory)
{
    if (directory.empty() || !SYS::MultiFileSystem::Instance().IsDirectory(directory))
        return false;
    // Erasing first means a directory added again moves instead of appearing twice: with A, B
    // listed, adding B gives B, A for effects, and adding A gives B, A for effect maps.
    list.erase(std::remove(list.begin(), list.end(), SYS::Uri(directory)), list.end());
    return true;
}

} // namespace

// Makes the shared effect only if there is none yet. The renderer must already be set: a handler
// created before it does not try again later.
EffectDefinitionHandler::EffectDefinitionHandler()
{
    if (sharedShadingEffect)
        return;
    DPY::Core* const core = DPY::Core::PeekInstance();
    if (core && core->GetRenderer())
        sharedShadingEffect = core->GetRenderer()->CreateShadingEffect(kFixedFunctionEffect);
}

// Definitions handed out by GetDefinition die here, so their users must be finished with them.
EffectDefinitionHandler::~EffectDefinitionHandler()
{
    for (auto& entry : definitions)
        delete entry.second;
    definitions.clear();
    effectSearchPaths.clear();
    effectMapSearchPaths.clear();
    delete sharedShadingEffect;
    // Lets the next handler's constructor make a new one.
    sharedShadingEffect = nullptr;
}

DPY::AbstractShadingEffect* EffectDefinitionHandler::GetSharedShadingEffect()
{
    return sharedShadingEffect;
}

void EffectDefinitionHandler::AddEffectSearchPath(const std::string& directory)
{
    if (Prepare(effectSearchPaths, directory))
        effectSearchPaths.insert(effectSearchPaths.begin(), SYS::Uri(directory));
}

void EffectDefinitionHandler::AddEffectMapSearchPath(const std::string& directory)
{
    if (Prepare(effectMapSearchPaths, directory))
        effectMapSearchPaths.push_back(SYS::Uri(directory));
}

// The handler keeps ownership. The key is the name exactly as given, so "spark" and "spark.vfa"
// are cached as two definitions. Search paths added later do not affect a name already cached.
EffectDefinition* EffectDefinitionHandler::GetDefinition(const std::string& name)
{
    const auto found = definitions.find(name);
    if (found != definitions.end())
        return found->second;
    EffectDefinition* const loaded = LoadDefinition(name);
    if (loaded)
        definitions.emplace(name, loaded);
    return loaded;
}

void EffectDefinitionHandler::GetDefinitionNames(std::vector<std::string>& names) const
{
    for (const auto& entry : definitions)
        names.push_back(entry.first);
}

EffectDefinition* EffectDefinitionHandler::LoadDefinition(const std::string& name)
{
    if (name.empty())
        return nullptr;
    EffectDefinition* const definition = new EffectDefinition;
    if (!definition->ConstructFromName(name)) {
        delete definition;
        return nullptr;
    }
    return definition;
}

} // namespace VFX
