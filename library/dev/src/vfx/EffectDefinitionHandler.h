#pragma once

#include <map>
#include <string>
#include <vector>

#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Uri.h"

namespace DPY { class AbstractShadingEffect; }

namespace VFX {

class EffectDefinition;

// The process-wide cache of effect definitions by name, the two directory
// lists effect files and effect textures are found through, and the
// fixed-function shading effect every effect component draws with.
class EffectDefinitionHandler : public SYS::Singleton<EffectDefinitionHandler>
{
public:
    // Deletes every cached definition and the shared shading effect.
    ~EffectDefinitionHandler() override;

    // An empty directory or one the multi file system does not have is
    // ignored; otherwise it moves to the front, so it is searched first.
    void AddEffectSearchPath(const std::string& directory);
    // The same tests; appended at the end.
    void AddEffectMapSearchPath(const std::string& directory);

    const std::vector<SYS::Uri>& GetEffectSearchPaths() const { return effectSearchPaths; }
    const std::vector<SYS::Uri>& GetEffectMapSearchPaths() const { return effectMapSearchPaths; }

    // Cached, else loaded; a name that failed is tried again next time.
    EffectDefinition* GetDefinition(const std::string& name);
    // Appends the cached names in name order.
    void GetDefinitionNames(std::vector<std::string>& names) const;

    // Null while no handler (or no renderer at its creation) made one.
    static DPY::AbstractShadingEffect* GetSharedShadingEffect();

protected:
    void PostInitInstance() override {}
    void PreReleaseInstance() override {}
    virtual EffectDefinition* LoadDefinition(const std::string& name);

    EffectDefinitionHandler();

private:
    friend class SYS::Singleton<EffectDefinitionHandler>;

    std::vector<SYS::Uri> effectSearchPaths;
    std::vector<SYS::Uri> effectMapSearchPaths;
    std::map<std::string, EffectDefinition*> definitions;
};

} // namespace VFX
