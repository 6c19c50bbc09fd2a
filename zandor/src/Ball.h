#pragma once

#include <boost/signals2/connection.hpp>
#include <lua.hpp>

#include "library/dev/src/lsd/PhysicElement.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"
#include "zandor/src/LuaArguments.h"

namespace GameTools::Trajectories { class Trajectory; }
namespace LSD { class LevelEngine; }

namespace Zandor {

class AgentDispatcher;
class HsmGhost;

// The ball of the ball games: a physical object that follows either the
// player holding it or its trajectory, with the game flags the scripts keep
// on it. It owns neither the trajectory nor the holder, and forgets either
// when its owner deletes it.
class Ball : public LSD::Object
{
public:
    using LSD::Object::Object;
    ~Ball() override;

    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

    // Attaches a "BallShadow" component and its shadow element
    // "BallShadow<name>"; the ball stops casting the engine's own shadow.
    void CreateBallShadow(LSD::LevelEngine* level);

    bool IsVisible() const;
    void SetVisible(bool visible);

    bool isShooting = false;
    bool hasTrick = false;
    bool hasRebound = false;
    bool hasScored = false;
    bool hasBeenCaught = false;

    // The trajectory manager's deletion notice clears it.
    void SetTrajectory(GameTools::Trajectories::Trajectory* value);
    GameTools::Trajectories::Trajectory* GetTrajectory() const { return trajectory; }
    // Shows the new holder's ball ring and aura, hides every other player's.
    void SetGhostHavingTheBall(HsmGhost* ghost);
    HsmGhost* GetGhostHavingTheBall() const { return ghostHavingTheBall; }
    // The registry whose players the ball walks and whose unregistered
    // ghosts it forgets; a holder's own registry replaces it.
    void SetDispatcher(AgentDispatcher* value);

    SPM::V3d GetPosInTime(double delay) const;
    SPM::V3d GetSpeedInTime(double delay) const;
    SPM::V3d GetPosAtEndTrajectory() const;
    SPM::V3d GetNextBouncePos() const;

private:
    bool FollowsTrajectory() const;

    GameTools::Trajectories::Trajectory* trajectory = nullptr;
    HsmGhost* ghostHavingTheBall = nullptr;
    AgentDispatcher* dispatcher = nullptr;
    boost::signals2::scoped_connection ghostGone;
    boost::signals2::scoped_connection trajectoryGone;
};

// The ball of an element table: the element method tables are shared, so a
// table of another kind is refused on argument 1.
template <class SportBall>
SportBall& BallOfElement(LSD::Element& element)
{
    auto* const ball = dynamic_cast<SportBall*>(&element);
    if (!ball)
        LuaPlus::ThrowObjectExpected(1, LuaPlus::KindOf<SportBall>().Name(), "another element");
    return *ball;
}

// A getter and a setter over one flag of a ball; the setter takes a boolean
// (argument 2), anything else is "bad argument".
template <class SportBall, bool SportBall::*Flag>
void RegisterBallFlag(LuaPlus::LuaObject& table, LSD::Element* ball, const char* getter, const char* setter)
{
    table.RegisterObjectFunctor(getter, ball, +[](LSD::Element& self, lua_State* L) {
        lua_pushboolean(L, BallOfElement<SportBall>(self).*Flag);
        return 1;
    });
    table.RegisterObjectFunctor(setter, ball, +[](LSD::Element& self, lua_State* L) {
        BallOfElement<SportBall>(self).*Flag = CheckLuaBoolean(L, 2);
        return 0;
    });
}

} // namespace Zandor
