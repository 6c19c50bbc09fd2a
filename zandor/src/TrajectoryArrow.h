#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include <boost/signals2/connection.hpp>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

struct lua_State;
namespace GameTools::Trajectories { class Trajectory; class TrajectoryFunction; }
namespace LSD { class Element; class LevelEngine; }
namespace LuaPlus { class LuaState; }

namespace Zandor {

// Recycled level elements of one definition, named after it with 0, 1, …
// appended. Owns what it created; elements deleted first (a level cleared
// under it) are dropped, never deleted again.
class ArrowPool : public virtual LuaPlus::Bound
{
public:
    ArrowPool(LSD::LevelEngine* level, const std::string& definitionName);
    virtual ~ArrowPool();
    ArrowPool(const ArrowPool&) = delete;
    ArrowPool& operator=(const ArrowPool&) = delete;

    // Visible; null when the level has no such definition.
    LSD::Element* Acquire();
    // Back to the free list, visibility unchanged.
    void Release(LSD::Element* element);
    // A free element deleted from the level.
    void Delete(LSD::Element* element);
    void SetRenderColor(const std::string& text);

    // False once the level no longer holds it.
    bool IsAlive(const LSD::Element* element) const;
    const std::string& GetDefinitionName() const { return definitionName; }
    const std::set<LSD::Element*>& GetInUse() const { return inUse; }
    const std::deque<LSD::Element*>& GetFree() const { return free; }
    int GetCreatedCount() const { return createdCount; }

private:
    void Destroy(LSD::Element* element);

    LSD::LevelEngine* level;
    std::string definitionName;
    std::set<LSD::Element*> inUse;
    std::deque<LSD::Element*> free;
    int createdCount = 0;
    bool definitionMissing = false;
    std::string renderColor = "255 255 255 160";
};

// The first function of a trajectory drawn as a dashed arrow: body pieces
// one body length long with gaps of one length, running back from one length
// before the end toward the current time, and a head at the end.
class TrajectoryArrow
{
public:
    // Body pieces one rebuild places at most (it steps back twice as often:
    // a piece, a gap).
    static constexpr std::size_t kMaxBodyPieces = 256;

    TrajectoryArrow(std::shared_ptr<ArrowPool> headPool, std::shared_ptr<ArrowPool> bodyPool, LuaPlus::LuaState* state);
    // Deletes its pieces, then lets its pools go.
    virtual ~TrajectoryArrow();
    TrajectoryArrow(const TrajectoryArrow&) = delete;
    TrajectoryArrow& operator=(const TrajectoryArrow&) = delete;

    struct Sizes
    {
        float bodyHeight = 0.0f;
        float bodyWidth = 0.0f;
        float bodyDepth = 0.0f;
        float headHeight = 0.0f;
        float headWidth = 0.0f;
        float headDepth = 0.0f;
    };
    void SetWantedSize(const Sizes& value) { wanted = value; }
    // The trajectory manager's deletion notice clears it.
    void SetTrajectory(GameTools::Trajectories::Trajectory* value, const SPM::V3d* target);
    void Rebuild(const SPM::V3d* target);
    void SetVisible(bool value);
    bool IsVisible() const { return visible; }
    void SetRenderColor(const std::string& text);
    // Pieces deleted rather than recycled; the arrow stays usable.
    void ReleaseTrajectoryArrow();
    SPM::V3d GetFirstTrajectoryEndPos() const;

    // The time from the function's start nearest the target on the ground,
    // else its duration.
    static double NearestTime(const GameTools::Trajectories::TrajectoryFunction& function, const SPM::V3d* target);

    GameTools::Trajectories::Trajectory* GetTrajectory() const { return trajectory; }
    LSD::Element* GetHead() const { return head; }
    const std::deque<LSD::Element*>& GetBody() const { return body; }
    LuaPlus::LuaObject& GetLuaObject() { return luaObject; }

private:
    void ReturnPieces();
    void RegisterLuaMethods();

    GameTools::Trajectories::Trajectory* trajectory = nullptr;
    LSD::Element* head = nullptr;
    std::deque<LSD::Element*> body;
    std::string renderColor = "255 255 255 160";
    bool visible = true;
    bool warnedPieceCap = false;
    Sizes wanted;
    std::shared_ptr<ArrowPool> headPool;
    std::shared_ptr<ArrowPool> bodyPool;
    LuaPlus::LuaObject luaObject;
    boost::signals2::scoped_connection trajectoryGone;
};

} // namespace Zandor
