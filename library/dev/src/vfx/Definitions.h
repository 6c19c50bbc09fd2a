#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Uri.h"
#include "library/dev/src/vfx/AbstractDefinition.h"

namespace DPY { class AbstractTexture; }

namespace VFX {

// Colours as ARGB words over the lifetime; a fade-out by default.
class ColorDefinition : public AbstractDefinition<uint32_t>
{
public:
    ColorDefinition() { SetDefault(); }

    void SetDefault() override;
    bool ReadAsciiSubsection(SYS_Option& option) override;
    bool WriteAsciiSubsection(SYS_Option& option, bool timed) const override;
    bool IsSimple() const override { return true; }
    uint32_t Interpolate(const uint32_t& a, const uint32_t& b, float factor) const override;
    uint32_t DefaultValue() const override { return 0; }
};

// Width and height over the lifetime; 100 by 100 by default.
class SizeDefinition2D : public AbstractDefinition<SPM::V2d>
{
public:
    SizeDefinition2D() { SetDefault(); }

    void SetDefault() override;
    bool ReadAsciiSubsection(SYS_Option& option) override;
    bool WriteAsciiSubsection(SYS_Option& option, bool timed) const override;
    bool IsSimple() const override;
    SPM::V2d Interpolate(const SPM::V2d& a, const SPM::V2d& b, float factor) const override;
    SPM::V2d DefaultValue() const override { return SPM::V2d(100.0f, 100.0f); }
};

// A texture and the rectangle of it shown over the lifetime. The display
// layer's texture handler owns the texture.
class TextureDefinition : public AbstractDefinition<UVs>
{
public:
    TextureDefinition() { SetDefault(); }

    void SetDefault() override;
    // Looks the texture up in the handler's effect-map directories.
    bool ReadAsciiSubsection(SYS_Option& option) override;
    bool ReadAsciiSubsection(const std::vector<SYS::Uri>& directories, SYS_Option& option);
    bool WriteAsciiSubsection(SYS_Option& option, bool timed) const override;
    bool IsSimple() const override;
    UVs Interpolate(const UVs& a, const UVs& b, float factor) const override;
    UVs DefaultValue() const override { return UVs(); }

    bool SetTexture(const std::vector<SYS::Uri>& directories, const std::string& name);
    void ReloadTexture(const std::string& name);

    DPY::AbstractTexture* GetTexture() const { return texture; }
    const std::string& GetTextureName() const { return textureName; }

private:
    void UseTexture(DPY::AbstractTexture* found, const std::string& name);

    DPY::AbstractTexture* texture = nullptr;
    std::string textureName;
};

// Rotation of flow, flow-trail and billboard particles.
struct RotationSettings
{
    enum Type : uint32_t
    {
        None = 0,
        Rotate2d = 1,
        Rotate2dFix = 2,
    };

    float rotateStart = 0.0f;
    float rotateEnd = 0.0f;
    float rotateStartBias = 0.0f;
    float rotateEndBias = 0.0f;
    uint32_t rotateType = None;

    // The subsection is the current section's name followed by "RotateDef".
    bool Read(SYS_Option& option);
    bool Write(SYS_Option& option) const;
};

} // namespace VFX
