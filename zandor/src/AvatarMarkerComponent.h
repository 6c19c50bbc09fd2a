#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/spm/V3d.h"

namespace Zandor {

class GameEngine;

// The markers of a player: ground ring, ring under the ball holder, arrow
// above the head, direction arrow and red card, level elements that follow
// the player every frame. The component owns them.
class AvatarMarkerComponent : public LSD::ElementComponent
{
public:
    // The engine (not owned) gives the level, the game mode and the match.
    explicit AvatarMarkerComponent(GameEngine* engine) : engine(engine) {}
    // Deletes its elements the level still has.
    ~AvatarMarkerComponent() override;

    const std::string& GetName() const override;
    void Compute() override;

    // Empty direction-arrow or red-card names make none.
    void CreateMarkers(std::uint32_t colour, const std::string& baseDef, const std::string& ballDef,
                       const std::string& arrowDef, const std::string& gpsDef, const std::string& redCardDef);
    // Nothing while hidden by HidePlayerMarker.
    void SetPlayerMarker(bool controlled);
    void HidePlayerMarker();
    void ShowPlayerMarker() { markersHidden = false; }
    void SetEnableGroundMarkers(bool value) { groundMarkersEnabled = value; }
    void SetEnableBallMarkers(bool value) { ballMarkersEnabled = value; }
    bool GetEnableBallMarkers() const { return ballMarkersEnabled; }
    void SetBallMarkerVisible(bool visible);
    void ShowPlayerArrowHead() { SetHidden(arrowHead, false); }
    void HidePlayerArrowHead() { SetHidden(arrowHead, true); }
    void SetGPSArrowVisible(bool visible);
    void UpdateGPSArrow(bool show, const SPM::V3d& position, const SPM::V3d& direction);
    // Off during a cinematic, whatever is asked.
    void EnableCompassHighLight(bool on);
    void SetMarkerHeight(float value) { markerHeight = value; }
    void SetPlayerArrowParameters(float scale, float height);
    void SetGPSArrowParameters(float scale, float offsetZ, float height, std::int32_t alpha);
    void SetCompassColors(std::uint32_t base, std::uint32_t highlight);

    LSD::Element* GetBaseMarker() const { return baseMarker; }
    LSD::Element* GetBallMarker() const { return ballMarker; }
    LSD::Element* GetArrowHead() const { return arrowHead; }
    LSD::Element* GetGpsArrow() const { return gpsArrow; }
    LSD::Element* GetRedCard() const { return redCard; }
    LSD::Element* GetCurrentBaseMarker() const { return currentBaseMarker; }
    bool AreMarkersActive() const { return markersActive; }
    bool AreMarkersHidden() const { return markersHidden; }
    std::uint32_t GetBaseCompassColor() const { return baseCompassColor; }
    std::uint32_t GetHighlightCompassColor() const { return highlightCompassColor; }

    static bool IsHidden(const LSD::Element* marker);
    static void SetHidden(LSD::Element* marker, bool hidden);

private:
    LSD::Element* CreateMarker(const std::string& definition, const char* prefix);

    GameEngine* engine;
    LSD::Element* baseMarker = nullptr;
    LSD::Element* ballMarker = nullptr;
    LSD::Element* arrowHead = nullptr;
    LSD::Element* gpsArrow = nullptr;
    LSD::Element* redCard = nullptr;
    LSD::Element* currentBaseMarker = nullptr;
    LSD::Element* currentBallMarker = nullptr;
    bool markersActive = true;
    bool markersHidden = false;
    bool groundMarkersEnabled = false;
    bool ballMarkersEnabled = false;
    float markerHeight = 0.0f;
    float playerArrowScale = 0.0f;
    float playerArrowHeight = 0.0f;
    float playerGPSArrowScale = 0.0f;
    float playerGPSArrowOffsetZ = 0.0f;
    float playerGPSArrowHeight = 0.0f;
    std::int32_t playerGPSArrowAlpha = 0;
    std::uint32_t baseCompassColor = 0;
    std::uint32_t highlightCompassColor = 0;
};

// The ball's flat shadow on the ground, larger and more opaque with height.
// The shadow element belongs to the level.
class BallShadowComponent : public LSD::ElementComponent
{
public:
    const std::string& GetName() const override;
    void Compute() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    void SetShadow(LSD::Element* value) { shadow = value; }
    LSD::Element* GetShadow() const { return shadow; }
    void SetScaleParameters(float base, float perHeight);
    void SetAlphaParameters(float base, float perHeight);
    void SetShadowColor(std::uint32_t colour) { shadowColor = colour; }

private:
    LSD::Element* shadow = nullptr;
    float alphaBase = 0.0f;
    float alphaPerHeight = 0.0f;
    float scaleBase = 1.0f;
    float scalePerHeight = 0.0f;
    std::uint32_t shadowColor = 0xFF000000u;
};

} // namespace Zandor
