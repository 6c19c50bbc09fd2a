#include "client/GolaraBall.h"

#include <lua.hpp>

#include "lsd/GameEngine.h"
#include "luaplus/LuaException.h"
#include "luaplus/LuaObject.h"
#include "src/LuaArguments.h"

namespace Golara {

namespace {

// Tables of another element kind are refused.
Ball& SoccerBallOf(LSD::Element& element)
{
    auto* const ball = dynamic_cast<Ball*>(&element);
    if (!ball)
        throw LuaPlus::LuaArgumentError(1, "bad argument");
    return *ball;
}

template <bool Ball::*Flag>
void RegisterSoccerFlag(LuaPlus::LuaObject& table, LSD::Element* ball, const char* getter, const char* setter)
{
    table.RegisterObjectFunctor(getter, ball, +[](LSD::Element& self, lua_State* L) {
        lua_pushboolean(L, SoccerBallOf(self).*Flag);
        return 1;
    });
    table.RegisterObjectFunctor(setter, ball, +[](LSD::Element& self, lua_State* L) {
        SoccerBallOf(self).*Flag = Zandor::CheckLuaBoolean(L, 2);
        return 0;
    });
}

} // namespace

Ball::~Ball() = default;

void Ball::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    Zandor::Ball::RegisterLuaMethods(table);
    RegisterSoccerFlag<&Ball::isTeleporting>(table, this, "IsTeleporting", "SetIsTeleporting");
    RegisterSoccerFlag<&Ball::isInPenaltyShot>(table, this, "IsInPenaltyShot", "SetInPenaltyShot");
    RegisterSoccerFlag<&Ball::isInThrowIn>(table, this, "IsInThrowIn", "SetIsInThrowIn");
    RegisterSoccerFlag<&Ball::hasEnteredGoalZone>(table, this, "HasEnteredGoalZone", "SetHasEnteredGoalZone");
}

BallDef::~BallDef() = default;

LSD::Element* BallDef::CreateElement(const std::string& name) const
{
    if (!GetLoaderInformation())
        return nullptr;
    auto* const ball = new Ball(*GetLoaderInformation(), GetComputations(), GetRender());
    ball->SetElementName(name);
    ball->Initialize(*this);
    auto* const engine = dynamic_cast<LSD::EngineLoaderInformation*>(GetLoaderInformation());
    ball->CreateBallShadow(engine ? engine->GetEngine().GetLevelEngine() : nullptr);
    return ball;
}

} // namespace Golara
