#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gaf/DownloadOwner.h"
#include "library/dev/src/lsd/CameraComponents.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/Time.h"

namespace DPY { class AbstractTexture; }
namespace GAF {
class DownloadResult;
class UrlToDownload;
} // namespace GAF

namespace LSD {

// Blinks the element's render colour between two colours; the colour the
// element had is given back when the component goes.
class TwinkleColorComponent : public ElementComponent
{
public:
    // Null clock: the system's precise clock.
    explicit TwinkleColorComponent(SYS::TimeSource* clock = nullptr) : timer(clock) {}
    ~TwinkleColorComponent() override;
    const std::string& GetName() const override;
    void Compute() override;

    // Periods below 1 ms count as 1 ms. Shows `second` first, then moves
    // towards `first`.
    void Start(float periodMs, uint32_t first, uint32_t second);
    uint32_t GetPeriod() const { return period; }
    const SYS::Rgba& GetBaseColor() const { return baseColor; }
    const SYS::Rgba& GetFromColor() const { return fromColor; }
    const SYS::Rgba& GetToColor() const { return toColor; }

private:
    SYS::Rgba baseColor{1.0f, 1.0f, 1.0f, 1.0f};
    SYS::Rgba fromColor{0.0f, 0.0f, 0.0f, 1.0f};
    SYS::Rgba toColor{1.0f, 1.0f, 1.0f, 1.0f};
    uint32_t period = 1;
    float inversePeriod = 1.0f;
    SYS::RealTimeTimer timer;
};

// Puts its element on the always-visible list each frame; the list forgets
// the element when the component goes.
class AlwaysVisibleComponent : public ElementComponent
{
public:
    ~AlwaysVisibleComponent() override;
    const std::string& GetName() const override;
    void Compute() override;
};

// Makes the element translucent with the camera deep inside it or near the
// culling distance.
class FadeOnCameraProximityComponent : public ElementWithCameraComponent
{
public:
    static constexpr float kInnerMargin = 45.0f;

    using ElementWithCameraComponent::ElementWithCameraComponent;
    const std::string& GetName() const override;
    void Compute() override;
    bool IsFading() const { return fading; }

private:
    bool fading = false;
};

// Replaces the texture of every material of the element's model with an
// image downloaded from an address.
class TextureDownloadComponent : public ElementComponent, public GAF::DownloadOwner
{
public:
    TextureDownloadComponent()
    {
        SetWantsCompute(false);
        SetWantsRendered(false);
    }
    ~TextureDownloadComponent() override;
    const std::string& GetName() const override;
    void Compute() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    void Reset() override;

    // Only the last address asked for is applied.
    void ChangeAllMaterialsWithTextureFromUrl(const std::string& url);
    void OnDownloaded(const GAF::DownloadResult* result, GAF::UrlToDownload* request);

private:
    void GiveTexture(DPY::AbstractTexture* texture);
};

// Packed ARGB and four floats in 0..1, clamped per channel on the way back.
SYS::Rgba UnpackArgb(uint32_t argb);
uint32_t PackArgb(const SYS::Rgba& colour);

} // namespace LSD
