#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "strida/src/client/AvatarHelper.h"
#include "strida/src/client/PathRail.h"
#include "library/dev/src/gaf/State.h"
#include "library/dev/src/lsd/GameStates.h"

struct lua_State;

namespace IPT {
class CommandCategory;
class CommandParser;
} // namespace IPT

namespace Strida {

class RaceTrack;

// The native side of the race scripts: path rails by id, the command
// category "TrainingState", the speed model and the placement of runners,
// through the table of GameEngine.GetTrainingState.
class TrainingState : public GAF::GameState
{
public:
    TrainingState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render, LSD::Parameters& parameters);
    ~TrainingState() override;

    // The embedded state takes the level engine.
    virtual void Initialize(LSD::LevelEngine& levelEngine);
    void Compute() override { UpdateCommands(); }
    // "__object", "CanShowPopup", then the training methods.
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // The training methods alone, bound to this state.
    void RegisterTrainingMethods(LuaPlus::LuaObject& table);
    virtual void CreateCommands(IPT::CommandParser& parser);
    // Skipped while there is no category.
    virtual void UpdateCommands();
    virtual void ReleaseCommands();

    // The first rail of an id stays.
    bool CreateRail(std::uint32_t id, const SPM::V3d& start, const SPM::V3d& end);
    void DeleteRails() { rails.clear(); }
    // Null (logged) for an id without a rail.
    PathRail* FindRail(std::uint32_t id) const;
    // The track runners are placed on; none until the engine gives one.
    void SetRaceTrack(RaceTrack* track) { raceTrack = track; }

    IPT::CommandCategory* GetCategory() const { return category; }
    AvatarHelper& GetAvatarHelper() { return avatarHelper; }
    LSD::GameEngineGameState& GetEmbeddedState() { return embedded; }

private:
    int GetCommandsLua(lua_State* L);
    int ComputeAvatarDistanceLua(lua_State* L);
    int CreateRailLua(lua_State* L);
    int DeleteRailsLua(lua_State* L);
    int GetPathLengthLua(lua_State* L);
    int GetPositionAtDistanceLua(lua_State* L);
    int GetTimeAtDistanceLua(lua_State* L);
    int SetAvatarPositionOnPathLua(lua_State* L);
    int ReconciliateAvatarPositionLua(lua_State* L);
    int MoveAvatarOnTrackLua(lua_State* L);

    IPT::CommandCategory* category = nullptr;
    std::map<std::uint32_t, std::unique_ptr<PathRail>> rails;
    AvatarHelper avatarHelper;
    LSD::GameEngineGameState embedded;
    RaceTrack* raceTrack = nullptr;
};

} // namespace Strida
