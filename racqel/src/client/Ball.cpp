/*
 * Runs the tennis ball and the separate shadow element that follows it on the ground. BallDef
 * creates the ball, names and initializes it, then SetUp looks for the level's configuration and
 * makes the shadow. Each Compute settles a configuration still pending, lets the base compute,
 * then places, scales and fades the shadow. The configuration is either borrowed from the level's
 * component or a default the ball owns.
 */
#include "racqel/src/client/Ball.h"

#include <algorithm>
#include <cmath>

#include "racqel/src/client/RacqelLevelComponent.h"
#include "racqel/src/common/BallConfig.h"
#include "racqel/src/common/RacqelLog.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Color.h"

namespace Racqel {

namespace {

// Scripts may pass an element that is not a ball. The cast then gives null, and the Lua functions
// below do nothing or return null or 0.
Ball* AsBall(LSD::Element& element)
{
    return dynamic_cast<Ball*>(&element);
}

void BallShowLua(LSD::Element& element)
{
    if (Ball* const ball = AsBall(element))
        ball->Show();
}

void BallHideLua(LSD::Element& element)
{
    if (Ball* const ball = AsBall(element))
        ball->Hide();
}

void BallUseVerticalShadowModeLua(LSD::Element& element, bool value)
{
    if (Ball* const ball = AsBall(element))
        ball->UseVerticalShadowMode(value);
}

LSD::Element* BallGetShadowLua(LSD::Element& element)
{
    Ball* const ball = AsBall(element);
    return ball ? ball->GetShadow() : nullptr;
}

double BallGetRadiusLua(LSD::Element& element)
{
    Ball* const ball = AsBall(element);
    return ball ? ball->GetRadius() : 0.0;
}

} // namespace

// Height comes in centimetres and is used in metres. At 200, h is 2: a scale of 1 with 0.5 per
// metre gives (0.5 * 2 + 1) * 0.1 = 0.2, and an alpha of 200 with -50 per metre gives 100.
BallShadowLook ComputeBallShadowLook(const Common::BallConfig& config, float height)
{
    const float h = height * 0.01f;
    BallShadowLook look;
    look.scale = (config.GetShadowScaleHeight() * h + config.GetShadowScale()) * 0.1f;
    // The range is checked before the cast, as converting a negative or oversized float to an
    // unsigned integer is undefined.
    const float a = std::floor(config.GetShadowAlphaHeight() * h + config.GetShadowAlpha());
    // NaN counts as transparent.
    look.alpha = a >= 255.0f ? 255u : (a > 0.0f ? uint32_t(a) : 0u);
    return look;
}

Ball::~Ball() = default;

void Ball::SetUp(LSD::LevelEngine* levels)
{
    // Without levels the lookup fails as well, so the configuration stays pending and no shadow is
    // made.
    configPending = !FindLevelConfig(levels ? levels->GetCurrentLevel() : nullptr);
    if (levels) {
        // Loads "BallShadow.def" when there is one; without it no shadow is made.
        levels->FindDefinition("BallShadow");
        shadow = levels->CreateElement("BallShadow", GetShadowName(GetName()), true);
    }
}

bool Ball::FindLevelConfig(LSD::Level* level)
{
    auto* const component =
        level ? dynamic_cast<RacqelLevelComponent*>(level->GetComponent(RacqelLevelComponent::Name())) : nullptr;
    if (!component)
        return false;
    // Points into the level's component, which must stay alive while the ball uses it. The colour
    // is parsed once here, and a failed lookup changes neither field.
    config = &component->GetBallConfig();
    shadowColor = ::GetColorByString(config->GetShadowColor());
    return true;
}

void Ball::ResolvePendingConfig()
{
    // A ball of a level file is made before its level's components.
    configPending = false;
    if (FindLevelConfig(GetLevel()))
        return;
    SYS_LOG_ERROR(GetLogger(), "Ball", "Ball %s is not in a tennis level: the default ball configuration is used",
                  GetName().c_str());
    defaultConfig.reset(new Common::BallConfig);
    config = defaultConfig.get();
    shadowColor = ::GetColorByString(config->GetShadowColor());
}

const Common::BallConfig& Ball::GetConfig() const
{
    // Serves callers that ask before the configuration is resolved, such as GetRadius ahead of the
    // first Compute.
    static const Common::BallConfig defaults;
    return config ? *config : defaults;
}

float Ball::GetRadius() const
{
    return GetConfig().GetRadius();
}

void Ball::Compute()
{
    // Done before UpdateShadow, so that even the first shadow uses the resolved size, fade and
    // colour.
    if (configPending)
        ResolvePendingConfig();
    LSD::Object::Compute();
    UpdateShadow();
}

void Ball::UpdateShadow()
{
    if (!shadow)
        return;
    const SPM::V3d p = GetWorldPosition();
    const BallShadowLook look = ComputeBallShadowLook(GetConfig(), p.y);
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    matrix *= look.scale;
    shadow->SetMatrix(matrix);
    // The height's alpha replaces the one in the configured colour: alpha 128 with 0xFF102030
    // gives 0x80102030.
    shadow->SetRenderColor((look.alpha << 24) | (shadowColor & 0x00FFFFFFu));
    shadow->SetPos(SPM::V3d(p.x, 0.0f, p.z));
}

void Ball::Show()
{
    SetAttribute(LSD::Key::IsInvisible, 0.0);
    if (verticalShadowMode && shadow)
        shadow->SetAttribute(LSD::Key::IsInvisible, 0.0);
}

void Ball::Hide()
{
    // Hides the shadow in either mode, while Show brings it back only in vertical mode.
    if (shadow)
        shadow->SetAttribute(LSD::Key::IsInvisible, 1.0);
    SetAttribute(LSD::Key::IsInvisible, 1.0);
}

void Ball::UseVerticalShadowMode(bool value)
{
    verticalShadowMode = value;
    if (!shadow)
        return;
    // The shadow element and the ball's own cast shadow exclude each other. A ball without the
    // element returned above with its CastShadow unchanged.
    shadow->SetAttribute(LSD::Key::IsInvisible, value ? 0.0 : 1.0);
    SetAttribute(LSD::Key::CastShadow, value ? 0.0 : 1.0);
}

void Ball::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LSD::Object::RegisterLuaMethods(table);
    LSD::ElementMethodRegistrar(&table, nullptr)
        .Direct("Show", &BallShowLua)
        .Direct("Hide", &BallHideLua)
        .Direct("UseVerticalShadowMode", &BallUseVerticalShadowModeLua)
        .Direct("GetShadow", &BallGetShadowLua)
        .Direct("GetRadius", &BallGetRadiusLua);
}

void BallDef::SetDefaultAttributes()
{
    LSD::ObjectDef::SetDefaultAttributes();
    // Set after the base's defaults so that it wins; it matches a new ball, which starts in
    // vertical shadow mode.
    SetAttribute(LSD::Key::CastShadow, 0.0);
}

LSD::Element* BallDef::CreateElement(const std::string& name) const
{
    if (!GetLoaderInformation())
        return nullptr;
    Ball* const ball = new Ball(*GetLoaderInformation(), GetComputations(), GetRender());
    // The name must be set before SetUp, which builds the shadow's name from it.
    ball->SetElementName(name);
    ball->Initialize(*this);
    // Loader information that is not an engine's gives null here, and the ball is then set up
    // without levels.
    auto* const engine = dynamic_cast<LSD::EngineLoaderInformation*>(GetLoaderInformation());
    ball->SetUp(engine ? engine->GetEngine().GetLevelEngine() : nullptr);
    return ball;
}

} // namespace Racqel
