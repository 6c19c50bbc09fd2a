// A shading effect's ".sha" file comes with the game data, which mods and
// downloads may change: its shader and texture sections are read here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dpy/CountingRenderer.h"
#include "dpy/ShadingEffect.h"
#include "sys/Option.h"
#include "testsupport/FuzzInputFile.h"

namespace {

class ReadOnlyEffect : public DPY::AbstractShadingEffect
{
public:
    bool Begin(uint32_t) override { return true; }
    void End() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TST::FuzzInputFile input("effect.sha");
    static DPY::Core* const core = [] {
        DPY::Core* const made = DPY::Core::GetInstance();
        made->SetRenderer(new DPY::CountingRenderer);
        made->SetUseCheckerForMissingTextures(false);
        return made;
    }();
    SYS_Option file;
    if (!file.Load(input.Write(data, size)))
        return 0;
    ReadOnlyEffect effect;
    effect.ReadShaderParameters(file);
    if (effect.GetPreset() > 3 || effect.GetCullMode() > 2)
        std::abort();
    if (effect.GetVertexShaderVariants() != 1 && effect.GetVertexShaderVariants() != 3)
        std::abort();
    effect.ReadTexturesParameters(file, 4);
    core->GetRenderer()->GetTextureHandler().DeleteAllTextures();
    return 0;
}
