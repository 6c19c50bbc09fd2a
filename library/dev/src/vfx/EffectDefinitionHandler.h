#pragma once

#include <string>
#include <vector>

#include "sys/Singleton.h"
#include "sys/Uri.h"

namespace VFX {

// The process-wide cache of effect definitions and the two directory lists
// effect files and effect textures are found through.
class EffectDefinitionHandler : public SYS::Singleton<EffectDefinitionHandler>
{
public:
    // An empty directory or one the multi file system does not have is
    // ignored; otherwise it moves to the front, so it is searched first.
    void AddEffectSearchPath(const std::string& directory);
    // The same tests; appended at the end.
    void AddEffectMapSearchPath(const std::string& directory);

    const std::vector<SYS::Uri>& GetEffectSearchPaths() const { return effectSearchPaths; }
    const std::vector<SYS::Uri>& GetEffectMapSearchPaths() const { return effectMapSearchPaths; }

private:
    friend class SYS::Singleton<EffectDefinitionHandler>;
    EffectDefinitionHandler() = default;

    std::vector<SYS::Uri> effectSearchPaths;
    std::vector<SYS::Uri> effectMapSearchPaths;
};

} // namespace VFX
