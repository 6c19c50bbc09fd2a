// A shading effect's ".sha" file comes with the game data, which mods and
// downloads may change: its shader and texture sections are read here, both
// directly and through the effect handler, and the same bytes are read as
// the shader cache's version marker.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/ShadingEffect.h"
#include "library/dev/src/dpy/ShadingEffectHandler.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

class ReadOnlyEffect : public DPY::AbstractShadingEffect
{
public:
    bool Begin(uint32_t) override { return true; }
    void End() override {}
};

void ReadDirectly(const std::string& path, DPY::Core& core)
{
    SYS_Option file;
    if (!file.Load(path))
        return;
    ReadOnlyEffect effect;
    effect.ReadShaderParameters(file);
    if (effect.GetPreset() > 3 || effect.GetCullMode() > 2)
        std::abort();
    if (effect.GetVertexShaderVariants() != 1 && effect.GetVertexShaderVariants() != 3)
        std::abort();
    effect.ReadTexturesParameters(file, 4);
    core.GetRenderer()->GetTextureHandler().DeleteAllTextures();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const SYSTEST::FuzzInputFile input("effect.sha");
    static const SYSTEST::FuzzInputFile marker("CurrentVersion.sfx");
    static DPY::Core* const core = [] {
        DPY::Core* const made = DPY::Core::GetInstance();
        made->SetRenderer(new DPY::CountingRenderer);
        made->SetUseCheckerForMissingTextures(false);
        made->GetRenderer()->GetHardwareCapabilities().SetShaderLevels(1, 1);
        return made;
    }();
    const std::string& path = input.Write(data, size);
    ReadDirectly(path, *core);

    const std::string directory = path.substr(0, path.size() - std::string("effect.sha").size());
    DPY::NullShadingEffectHandler handler;
    handler.SetShaderDirectory(directory);
    std::unique_ptr<DPY::AbstractShadingEffect> effect(handler.Load("effect"));
    core->GetRenderer()->GetTextureHandler().DeleteAllTextures();

    // The marker as the cache's own: read, compared, maybe cleared and rewritten
    // in its private folder; the reference marker is the same bytes.
    const std::string& markerPath = marker.Write(data, size);
    const std::string cache = markerPath.substr(0, markerPath.size() - std::string("/CurrentVersion.sfx").size());
    DPY::NullShadingEffectHandler cacheHandler;
    cacheHandler.SetShaderDirectory(cache + "/");
    cacheHandler.SetCacheDirectory(cache);
    return 0;
}
