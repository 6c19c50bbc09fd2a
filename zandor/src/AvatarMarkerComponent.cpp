/*
 * Keeps helper elements of the level in step with a player or the ball. For a player,
 * CreateMarkers makes the elements, the setters decide which are shown, and Compute moves the
 * shown ones to the player and turns the arrow and the card to the camera. Two flags steer this:
 * markersActive lets Compute and the ball ring work, and markersHidden makes SetPlayerMarker do
 * nothing. BallShadowComponent derives the size and opacity of a flat shadow from the ball's
 * height in its own Compute.
 */
#include "zandor/src/AvatarMarkerComponent.h"

#include <cmath>

#include <lua.hpp>

#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "zandor/src/Agent.h"
#include "zandor/src/GameEngine.h"
#include "zandor/src/HsmAgents.h"
#include "zandor/src/LuaArguments.h"
#include "zandor/src/Match.h"
#include "library/dev/src/sys/Color.h"

namespace Zandor {

namespace {

// The at-and-up basis of the camera's forward axis, turned about X first.
SPM::Mtx3 FacingCamera(const LSD::Element* camera, const SPM::Mtx3& turn)
{
    SPM::Mtx3 basis = SPM::Mtx3::Identity();
    // A null camera, or one that is not a PhysicElement, gives the plain identity without the
    // turn. The arrow head passes a quarter turn about X, the red card a half turn about Y.
    if (const auto* const physic = dynamic_cast<const LSD::PhysicElement*>(camera)) {
        basis.SetFromAtAndUp(physic->GetPhysicAxisZ(), SPM::V3d(0.0f, 1.0f, 0.0f));
        return turn * basis;
    }
    return basis;
}

HsmGhost* GhostOf(LSD::Element* element)
{
    // Null for a null element, for one that is not an Agent and for an Agent without a ghost, so
    // callers test the result once.
    auto* const agent = dynamic_cast<Agent*>(element);
    return agent ? agent->hsmAgent : nullptr;
}

} // namespace

AvatarMarkerComponent::~AvatarMarkerComponent()
{
    // The two current pointers are not in the list below: they only repeat the base and ball
    // markers, which would otherwise be deleted twice.
    LSD::LevelEngine* const level = engine ? engine->GetLevelEngine() : nullptr;
    if (!level)
        return;
    // An element the level deleted already is not found under its name.
    for (LSD::Element* marker : {baseMarker, ballMarker, redCard, arrowHead, gpsArrow})
        if (marker && level->FindElement(marker->GetName()) == marker)
            level->DeleteElement(marker);
}

const std::string& AvatarMarkerComponent::GetName() const
{
    static const std::string name("AvatarMarker");
    return name;
}

bool AvatarMarkerComponent::IsHidden(const LSD::Element* marker)
{
    // A missing marker counts as not hidden, and SetHidden ignores it, so callers need no null
    // test of their own.
    return marker && marker->GetAttribute(LSD::Key::IsInvisible) != 0.0;
}

void AvatarMarkerComponent::SetHidden(LSD::Element* marker, bool hidden)
{
    if (marker)
        marker->SetAttribute(LSD::Key::IsInvisible, hidden ? 1.0 : 0.0);
}

LSD::Element* AvatarMarkerComponent::CreateMarker(const std::string& definition, const char* prefix)
{
    LSD::LevelEngine* const level = engine ? engine->GetLevelEngine() : nullptr;
    // The owner's name goes into the marker's name, so the component must be attached to its
    // element before CreateMarkers; without that, or without a level, every marker stays null.
    if (!level || !element)
        return nullptr;
    // For an owner named "P7" the arrow head is called "PlayerArrowHeadP7", which keeps the
    // markers of several players apart in the level.
    return level->CreateElement(definition, prefix + element->GetName(), true);
}

void AvatarMarkerComponent::CreateMarkers(std::uint32_t colour, const std::string& baseDef, const std::string& ballDef,
                                          const std::string& arrowDef, const std::string& gpsDef,
                                          const std::string& redCardDef)
{
    baseMarker = CreateMarker(baseDef, "UncontroledMarkerBase");
    if (baseMarker)
        baseMarker->SetRenderColor(colour);
    SetHidden(baseMarker, true);
    ballMarker = CreateMarker(ballDef, "UncontroledMarkerBall");
    SetHidden(ballMarker, true);
    markersActive = true;
    // Creation switches the ground ring off, so SetEnableGroundMarkers has to come after it.
    // currentBaseMarker is not set here either: the ring follows the player only once
    // SetPlayerMarker has chosen it.
    groundMarkersEnabled = false;
    currentBallMarker = ballMarker;
    arrowHead = CreateMarker(arrowDef, "PlayerArrowHead");
    SetHidden(arrowHead, true);
    if (!redCardDef.empty()) {
        redCard = CreateMarker(redCardDef, "OverheadRedCard");
        // Created shown, but Compute hides it at the start of each frame and shows it again only
        // for a ghost with a red card.
        SetHidden(redCard, false);
    }
    if (!gpsDef.empty())
        gpsArrow = CreateMarker(gpsDef, "PlayerGPSArrow");
}

void AvatarMarkerComponent::SetPlayerMarker(bool controlled)
{
    if (markersHidden)
        return;
    markersActive = true;
    // Remembered so that a change of control does not alter whether the ball ring shows; that is
    // for SetBallMarkerVisible and the ball to decide.
    const bool ballHidden = IsHidden(currentBallMarker);
    // Both the flag and the game mode must agree; without an engine the flag decides alone.
    const bool groundAllowed = groundMarkersEnabled && (!engine || engine->GetZandorGame().GetUsePlayersGroundMarker());
    // With control but no ground ring, currentBaseMarker becomes null: Compute stops moving the
    // ring and EnableCompassHighLight does nothing. Without control it stays set even when the
    // ring is hidden, so the ring keeps following the player.
    if (controlled) {
        SetHidden(baseMarker, false);
        if (groundAllowed) {
            currentBaseMarker = baseMarker;
        } else {
            SetHidden(baseMarker, true);
            currentBaseMarker = nullptr;
        }
        currentBallMarker = ballMarker;
        SetHidden(currentBallMarker, ballHidden);
        SetHidden(arrowHead, false);
    } else {
        SetHidden(baseMarker, !groundAllowed);
        currentBallMarker = ballMarker;
        SetHidden(currentBallMarker, ballHidden);
        SetHidden(arrowHead, true);
        currentBaseMarker = baseMarker;
    }
}

void AvatarMarkerComponent::HidePlayerMarker()
{
    SetHidden(baseMarker, true);
    SetHidden(arrowHead, true);
    SetHidden(currentBallMarker, true);
    // Clearing this stops Compute and SetBallMarkerVisible. ShowPlayerMarker resets only
    // markersHidden, so the markers come back with the SetPlayerMarker call after it, which sets
    // this flag again.
    markersActive = false;
    markersHidden = true;
}

void AvatarMarkerComponent::SetBallMarkerVisible(bool visible)
{
    if (markersActive)
        SetHidden(currentBallMarker, !(visible && ballMarkersEnabled));
}

void AvatarMarkerComponent::SetGPSArrowVisible(bool visible)
{
    if (gpsArrow)
        SetHidden(gpsArrow, !visible);
}

void AvatarMarkerComponent::UpdateGPSArrow(bool show, const SPM::V3d& position, const SPM::V3d& direction)
{
    if (!gpsArrow)
        return;
    if (!show) {
        SetHidden(gpsArrow, true);
        return;
    }
    SetHidden(gpsArrow, false);
    SPM::Mtx3 rotation = SPM::Mtx3::Identity();
    rotation.SetFromAtAndUp(direction, SPM::V3d(0.0f, 1.0f, 0.0f));
    float scale = playerGPSArrowScale;
    if (HsmGhost* const ghost = GhostOf(element); ghost && ghost->HasBall())
        scale *= 2.0f;
    rotation *= scale;
    // The distance behind the position grows with the scale, the height does not. Scale 1.5 and
    // offset 50 put the arrow 75 back, and 150 for a ghost with the ball, whose scale is doubled
    // to 3. The direction is not normalized here, so its length stretches the distance too.
    SPM::V3d at = position - direction * (playerGPSArrowOffsetZ * scale);
    at.y += playerGPSArrowHeight;
    gpsArrow->SetMatrix(SPM::Mtx4x3(rotation, at));
}

void AvatarMarkerComponent::EnableCompassHighLight(bool on)
{
    // Without a chosen ring the owner's highlight attribute is left as it was, too.
    if (!currentBaseMarker)
        return;
    const Match* const match = engine ? engine->GetMatch() : nullptr;
    const bool highlight = on && !(match && match->IsInCinematicMode());
    if (element)
        element->SetAttribute(LSD::Key::IsHighlighted, highlight ? 1.0 : 0.0);
    currentBaseMarker->SetRenderColor(highlight ? highlightCompassColor : baseCompassColor);
}

void AvatarMarkerComponent::SetPlayerArrowParameters(float scale, float height)
{
    playerArrowScale = scale;
    playerArrowHeight = height;
}

void AvatarMarkerComponent::SetGPSArrowParameters(float scale, float offsetZ, float height, std::int32_t alpha)
{
    playerGPSArrowScale = scale;
    playerGPSArrowOffsetZ = offsetZ;
    playerGPSArrowHeight = height;
    playerGPSArrowAlpha = alpha;
    if (!gpsArrow)
        return;
    gpsArrow->SetAttribute(LSD::Key::IsGhosted, 1.0);
    // The alpha goes into the top byte over white: 128 gives 0x80FFFFFF. Only its low eight bits
    // survive the shift, so 256 would read as 0.
    gpsArrow->SetRenderColor((static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu);
    // Stays hidden until UpdateGPSArrow or SetGPSArrowVisible shows it.
    SetHidden(gpsArrow, true);
}

void AvatarMarkerComponent::SetCompassColors(std::uint32_t base, std::uint32_t highlight)
{
    // Only stored; the ring takes a new colour at the next EnableCompassHighLight.
    baseCompassColor = base;
    highlightCompassColor = highlight;
}

void AvatarMarkerComponent::Compute()
{
    // Hidden first, so each early return below leaves the card hidden: inactive markers, a visible
    // arrow head or a cinematic.
    if (redCard)
        SetHidden(redCard, true);
    if (!markersActive || !element)
        return;
    const SPM::V3d p = element->GetWorldPosition();
    // The rings keep a fixed height and take only x and z from the player, so they stay down when
    // the player leaves the ground. The point above the head does use the player's y.
    const SPM::V3d ring(p.x, markerHeight, p.z);
    if (currentBallMarker && !IsHidden(currentBallMarker))
        currentBallMarker->SetPos(ring);
    if (currentBaseMarker)
        currentBaseMarker->SetPos(ring);
    const Match* const match = engine ? engine->GetMatch() : nullptr;
    const LSD::Element* const camera = match ? match->GetPhysicCamera() : nullptr;
    const SPM::V3d above(p.x, p.y + playerArrowHeight, p.z);
    // The arrow head and the card share one place above the player, so a visible arrow ends the
    // frame before the card is considered.
    if (arrowHead && !IsHidden(arrowHead)) {
        // Without a camera the arrow keeps its matrix.
        if (!camera)
            return;
        SPM::Mtx3 basis = FacingCamera(camera, SPM::Mtx3::RotX(90.0f));
        // The scale is 0 until SetPlayerArrowParameters is called, which shrinks the arrow to a
        // point.
        basis *= playerArrowScale;
        arrowHead->SetMatrix(SPM::Mtx4x3(basis, above));
        return;
    }
    if (!redCard || (match && match->IsInCinematicMode()))
        return;
    HsmGhost* const ghost = GhostOf(element);
    if (!ghost || !ghost->HasRedCard()) {
        SetHidden(redCard, true);
        return;
    }
    SetHidden(redCard, false);
    if (!camera)
        return;
    SPM::Mtx3 basis = FacingCamera(camera, SPM::Mtx3::RotY(180.0f));
    basis *= 3.0f;
    redCard->SetMatrix(SPM::Mtx4x3(basis, above));
}

const std::string& BallShadowComponent::GetName() const
{
    static const std::string name("BallShadow");
    return name;
}

void BallShadowComponent::SetScaleParameters(float base, float perHeight)
{
    scaleBase = base;
    scalePerHeight = perHeight;
}

void BallShadowComponent::SetAlphaParameters(float base, float perHeight)
{
    alphaBase = base;
    alphaPerHeight = perHeight;
}

void BallShadowComponent::Compute()
{
    if (!shadow || !element)
        return;
    const SPM::V3d p = element->GetWorldPosition();
    // Height is counted in hundreds of units. At y = 200 with base 1 and 0.5 per height, h is 2
    // and the scale 2, so the matrix is scaled by 0.2.
    const float h = p.y * 0.01f;
    const float scale = scaleBase + scalePerHeight * h;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    matrix *= 0.1f * scale;
    matrix.pos.y = 0.5f;
    shadow->SetMatrix(matrix);
    // With base 50 and 20 per height, y = 250 gives 100. Both parameters start at 0, so the shadow
    // is transparent until they are set. The range is closed to 0..255 before the cast, because
    // converting a float outside the integer's range is undefined.
    float alpha = std::floor(alphaBase + alphaPerHeight * h);
    // Not a number reads as transparent.
    if (!(alpha > 0.0f))
        alpha = 0.0f;
    else if (!(alpha < 255.0f))
        alpha = 255.0f;
    // The computed alpha replaces the top byte of shadowColor, so an alpha given with the colour
    // has no effect.
    shadow->SetRenderColor((static_cast<std::uint32_t>(alpha) << 24) | (shadowColor & 0xFFFFFFu));
    shadow->SetPos(SPM::V3d(p.x, 0.0f, p.z));
}

void BallShadowComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    using Self = BallShadowComponent;
    table.RegisterObjectFunctor("SetShadowScaleParameters", this, +[](Self& shadow, lua_State* L) {
        // Scripts call with a colon, so index 1 is the table and the arguments start at 2. The
        // first is read in its own statement because C++ does not fix the order in which call
        // arguments are evaluated; a bad argument 2 is thus reported before a bad 3.
        const double base = CheckLuaNumber(L, 2);
        shadow.SetScaleParameters(static_cast<float>(base), static_cast<float>(CheckLuaNumber(L, 3)));
        return 0;
    });
    table.RegisterObjectFunctor("SetShadowAlphaParameters", this, +[](Self& shadow, lua_State* L) {
        const double base = CheckLuaNumber(L, 2);
        shadow.SetAlphaParameters(static_cast<float>(base), static_cast<float>(CheckLuaNumber(L, 3)));
        return 0;
    });
    table.RegisterObjectFunctor("SetShadowColor", this, +[](Self& shadow, lua_State* L) {
        shadow.SetShadowColor(::GetColorByString(CheckLuaString(L, 2)));
        return 0;
    });
}

} // namespace Zandor
