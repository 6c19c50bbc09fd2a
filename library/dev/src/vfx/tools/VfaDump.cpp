// Prints the components of an effect found through effect directories.
#include <cstdio>
#include <string>

#include "library/dev/src/sys/CommandLine.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/vfx/EffectDefinition.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace {

const char* InterpolationName(VFX::eInterp interpolation)
{
    switch (interpolation) {
    case VFX::Hold: return "Hold";
    case VFX::Linear: return "Linear";
    }
    // Reached when the value matches neither enumerator, so a key with an odd value still gets its
    // line.
    return "unknown";
}

std::string Vector(const SPM::V3d& v)
{
    // Three %g numbers of at most 13 characters each, plus the punctuation, stay well under 96. %g
    // also drops trailing zeros, so 1.0 prints as 1.
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}

void PrintColors(const VFX::ColorDefinition& color)
{
    for (const auto& key : color.GetKeys())
        std::printf("  color %g: 0x%08X %s\n", key.first, key.second.value, InterpolationName(key.second.interpolation));
}

void PrintSizes(const VFX::SizeDefinition2D& size)
{
    for (const auto& key : size.GetKeys())
        std::printf("  size %g: %g x %g %s\n", key.first, key.second.value.x, key.second.value.y,
                    InterpolationName(key.second.interpolation));
}

void PrintTexture(const VFX::TextureDefinition& texture)
{
    std::printf("  texture '%s'%s\n", texture.GetTextureName().c_str(), texture.GetTexture() ? "" : " (not loaded)");
    for (const auto& key : texture.GetKeys()) {
        const VFX::UVs& uv = key.second.value;
        std::printf("  uv %g: (%g, %g)-(%g, %g) %s\n", key.first, uv.start.x, uv.start.y, uv.end.x, uv.end.y,
                    InterpolationName(key.second.interpolation));
    }
}

void Print(const VFX::ComponentDef_ABC& component, int index)
{
    std::printf("component %d %s delay %u life %u blend %s %s\n", index,
                VFX::GetComponentSectionPrefix(component.GetType()), component.GetStartDelay(),
                component.GetLifeSpan(), DPY::BlendingToString(component.GetBlendSrc()).c_str(),
                DPY::BlendingToString(component.GetBlendDst()).c_str());
    const SPM::Mtx4x3& m = component.GetLocalMatrix();
    // The strings returned by Vector are temporaries that live until the end of this statement, so
    // their c_str pointers stay valid during the call.
    std::printf("  matrix right %s up %s at %s pos %s\n", Vector(m.right).c_str(), Vector(m.up).c_str(),
                Vector(m.at).c_str(), Vector(m.pos).c_str());
    PrintColors(component.GetColorDefinition());
    // Each cast relies on GetType naming the object's real class. A new type with size keys needs
    // its own case here, or its sizes go unprinted; Trail prints none.
    switch (component.GetType()) {
    case VFX::Flow: PrintSizes(static_cast<const VFX::FlowDefinition&>(component).GetSizeDefinition()); break;
    case VFX::FlowTrail: PrintSizes(static_cast<const VFX::FlowTrailDefinition&>(component).GetSizeDefinition()); break;
    case VFX::Billboard: PrintSizes(static_cast<const VFX::BillboardDefinition&>(component).GetSizeDefinition()); break;
    case VFX::Trail: break;
    }
    PrintTexture(component.GetTextureDefinition());
}

} // namespace

const char* const kUsage = "usage: vfa-dump NAME DIR...\n";

int main(int argc, char** argv)
{
    // Help is tried before the argument count, so asking for it without a directory still ends
    // with status 0.
    if (SYS::AnswerHelp(argc, argv, kUsage))
        return 0;
    // The program name, an effect name and at least one directory make three.
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Comes before any lookup, so that effect files are read from the disk.
    SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
    VFX::EffectDefinitionHandler* const handler = VFX::EffectDefinitionHandler::GetInstance();
    for (int i = 2; i < argc; ++i)
        handler->AddEffectSearchPath(argv[i]);
    int status = 0;
    if (const VFX::EffectDefinition* definition = handler->GetDefinition(argv[1])) {
        // The low four bits of the version go before the point and the remaining bits after it:
        // 0x10 gives 0 and 1, printed as 0.1.
        std::printf("effect '%s' version %u.%u components %d\n", definition->GetName().c_str(),
                    definition->GetVersion() & 0xFu, definition->GetVersion() >> 4, definition->GetComponentCount());
        for (int i = 0; i < definition->GetComponentCount(); ++i)
            Print(*definition->GetComponent(i), i);
    } else {
        status = 1;
    }
    // Comes after the last use of the definition pointer, which was obtained through this
    // instance, and runs whether or not the effect was found.
    VFX::EffectDefinitionHandler::ReleaseInstance();
    return status;
}
