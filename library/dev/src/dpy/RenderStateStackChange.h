#pragma once

#include <array>
#include <cstdint>

#include "library/dev/src/dpy/Blend.h"

namespace DPY {

// Each channel times 255, clamped to 0..255 and rounded to the nearest,
// packed as 0xAARRGGBB (the render engine's packing rule, kept here so the
// display layer needs nothing above it).
uint32_t PackColorToARGB(float red, float green, float blue, float alpha);
// Red, green, blue, alpha, each byte / 255.
std::array<float, 4> UnpackARGB(uint32_t argb);

namespace Helper {

// Set without saving. 255 means no alpha test.
void ApplyAlphaTest(uint32_t reference);
void ApplyFillMode(bool solid);
// 0 none, 1 clockwise, 2 counter-clockwise.
void ApplyCulling(uint32_t mode);
void ApplyDepthBias(float bias);
void ApplyDepthTest(bool enable);
void ApplyDepthWrite(bool enable);
// A D3D9::Compare value.
void ApplyDepthFunction(uint32_t compare);
void ApplyBlending(Blend::Mode source, Blend::Mode destination);
void ApplySeparateAlphaBlending(bool enable, Blend::Mode source, Blend::Mode destination);
// Mode 0 off, 1 linear, 2 exponential, 3 squared exponential; without
// shaders there is no fog.
void ApplyFog(uint32_t mode, uint32_t colour, float density, float start, float end);

// Each remembers the state it changes and sets it back when it ends; they
// nest like a stack and end in reverse order.
class StackChange
{
public:
    StackChange() = default;
    virtual ~StackChange() = default;
    StackChange(const StackChange&) = delete;
    StackChange& operator=(const StackChange&) = delete;
};

class AlphaTestStackChange : public StackChange
{
public:
    explicit AlphaTestStackChange(uint32_t reference);
    ~AlphaTestStackChange() override;

private:
    uint32_t previous;
};

class FillModeStackChange : public StackChange
{
public:
    explicit FillModeStackChange(bool solid);
    ~FillModeStackChange() override;

private:
    bool previousSolid;
};

class CullingStackChange : public StackChange
{
public:
    enum eCullMode : uint32_t
    {
        eCull_None = 0,
        eCull_Clockwise = 1,
        eCull_CounterClockwise = 2,
    };

    explicit CullingStackChange(uint32_t mode);
    ~CullingStackChange() override;

private:
    uint32_t previous;
};

class DepthBiasStackChange : public StackChange
{
public:
    explicit DepthBiasStackChange(float bias);
    ~DepthBiasStackChange() override;

private:
    float previous;
};

class DepthTestStackChange : public StackChange
{
public:
    explicit DepthTestStackChange(bool enable);
    ~DepthTestStackChange() override;

private:
    bool previous;
};

class DepthWriteStackChange : public StackChange
{
public:
    explicit DepthWriteStackChange(bool enable);
    ~DepthWriteStackChange() override;

private:
    bool previous;
};

class ConstColorStackChange : public StackChange
{
public:
    explicit ConstColorStackChange(const std::array<float, 4>& colour);
    explicit ConstColorStackChange(uint32_t argb);
    ~ConstColorStackChange() override;

    // "g_cConstColor" into / from this object.
    void SaveConstColor();
    void ApplyConstColor() const;

private:
    std::array<float, 4> saved{};
};

class BlendingStackChange : public StackChange
{
public:
    BlendingStackChange(Blend::Mode source, Blend::Mode destination);
    ~BlendingStackChange() override;

private:
    Blend::Mode previousSource;
    Blend::Mode previousDestination;
};

class SeparateAlphaBlendingStackChange : public StackChange
{
public:
    SeparateAlphaBlendingStackChange(Blend::Mode source, Blend::Mode destination);
    ~SeparateAlphaBlendingStackChange() override;

private:
    bool previousEnable;
    Blend::Mode previousSource;
    Blend::Mode previousDestination;
};

class FogStackChange : public StackChange
{
public:
    FogStackChange(uint32_t mode, uint32_t colour, float density, float start, float end);
    ~FogStackChange() override;

    // The fog in force, read back from the device states and the constants.
    void SaveCurrentFog();

private:
    uint32_t mode = 0;
    uint32_t colour = 0;
    float density = 0.0f;
    float start = 0.0f;
    float end = 0.0f;
};

} // namespace Helper
} // namespace DPY
