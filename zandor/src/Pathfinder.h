#pragma once

#include <optional>
#include <set>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;
namespace HSM { class HsmAgent; class HsmAgentHolderLua; }
namespace LuaPlus { class LuaState; }
namespace SYS { class AbstractTimeModifier; }

namespace Zandor {

class AgentDispatcher;

// When a player moving from a start point first runs into an opponent or a
// fixed zone, on the ground plane (x, z). Lengths in centimetres, times in
// milliseconds of match time. Owns neither the master nor the opponents.
class Pathfinder : public virtual LuaPlus::Bound
{
public:
    struct Zone
    {
        SPM::V3d centre;
        double radius = 0.0;
    };
    struct Blocking
    {
        double blockTime = 0.0;
        SPM::V3d position;
        HSM::HsmAgent* collidedGhost = nullptr;
    };

    Pathfinder() = default;
    // Its table no longer reaches it.
    ~Pathfinder();
    Pathfinder(const Pathfinder&) = delete;
    Pathfinder& operator=(const Pathfinder&) = delete;

    // The master's registry gives the graphic loop's clock and the
    // unregistration notices of the opponents.
    // The master through its holder, which may go first.
    void Init(HSM::HsmAgentHolderLua* masterHolder, double radius, double coneAngle);
    void SetClock(const SYS::AbstractTimeModifier* value) { clock = value; }
    void AddOpponent(HSM::HsmAgent* ghost);
    void RemoveOpponent(HSM::HsmAgent* ghost) { opponents.erase(ghost); }
    void AddCollisionZone(const SPM::V3d& centre, double radius) { collisionZones.push_back({centre, radius}); }
    void ResetCollisionZones() { collisionZones.clear(); }

    // The times at which the two centres are R apart (contact distance for
    // R² not above 0).
    std::vector<double> CollisionTrinome(const SPM::V3d& start, const SPM::V3d& velocity, const SPM::V3d& otherPos,
                                         const SPM::V3d& otherSpeed, double radiusSq) const;
    // Empty when the opponent or zone does not count.
    std::vector<double> OpponentTimes(const SPM::V3d& start, const SPM::V3d& velocity, const SPM::V3d& opponentPos,
                                      const SPM::V3d& opponentSpeed) const;
    std::vector<double> ZoneTimes(const SPM::V3d& start, const SPM::V3d& velocity, const SPM::V3d& centre,
                                  double radius) const;
    // None when nothing blocks within the current graphic loop's span.
    std::optional<Blocking> GetMinBlockingTime(const SPM::V3d& start, const SPM::V3d& velocity) const;

    // Null once the master's holder is gone.
    HSM::HsmAgentHolderLua* GetMasterHolder() const;
    const std::set<HSM::HsmAgent*>& GetOpponents() const { return opponents; }
    double GetContactDistSq() const { return contactDistSq; }
    double GetDetectDistSq() const { return detectDistSq; }
    double GetCosHalfCone() const { return cosHalfCone; }

    void CreateLuaObject(LuaPlus::LuaState* state);
    LuaPlus::LuaObject& GetLuaObject() { return luaObject; }

private:
    void Watch(HSM::HsmAgent* agent);

    HSM::HsmAgentHolderLua* master = nullptr;
    double contactDistSq = 0.0;
    double detectDistSq = 0.0;
    double cosHalfCone = 1.0;
    std::set<HSM::HsmAgent*> opponents;
    std::vector<Zone> collisionZones;
    LuaPlus::LuaObject luaObject;
    const SYS::AbstractTimeModifier* clock = nullptr;
    AgentDispatcher* dispatcher = nullptr;
    boost::signals2::scoped_connection agentGone;
};

} // namespace Zandor
