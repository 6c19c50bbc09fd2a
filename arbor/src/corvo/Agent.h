#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <lua.hpp>

#include "library/dev/src/spm/V3d.h"
#include "meridel/src/Agent.h"
#include "library/dev/src/zonemanagement/EventHandlerBase.h"

namespace LSD {
class Element;
}

namespace ZoneManagement {
class Avatar;
}

namespace Corvo {

// The avatar of the online city: a city agent that the zone avatar reads
// (position, orientation, movement state) and through which the scripts
// move it, spawn it, play emotes, use machines, change items and clubs and
// ask where other avatars are.
class Agent : public Meridel::Agent, public ZoneManagement::Networkable
{
public:
    // Movement state bits.
    static constexpr std::uint8_t kStrafeRight = 0x01;
    static constexpr std::uint8_t kStrafeLeft = 0x02;
    static constexpr std::uint8_t kMoveBackward = 0x04;
    static constexpr std::uint8_t kMoveRight = 0x08;
    static constexpr std::uint8_t kMoveForward = 0x10;
    static constexpr std::uint8_t kMoveLeft = 0x20;
    static constexpr std::uint8_t kRunning = 0x40;
    static constexpr std::uint8_t kMoving = 0x80;
    static constexpr std::uint8_t kDirections = 0x3F;

    // The current level engine's player agent; null when there is none.
    using PlayerAgentFinder = std::function<LSD::Element*()>;
    // Null: the current game engine's again. Tests stand in for the engine.
    static void SetPlayerAgentFinder(PlayerAgentFinder finder);
    static LSD::Element* FindPlayerAgent();

    Agent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
          LSD::GameRenderInterface* render);
    ~Agent() override;

    LuaPlus::LuaObject CreateLuaObject(LuaPlus::LuaObject& parent) override;

    void ComputePhysic(LuaPlus::LuaState* state, int steps, float factor, bool force) override;
    void OneStepBack(const SPM::V3d& direction, int distance) override;
    float SampleStall(const SPM::V3d& position) override;
    void HideClickMarker() override;

    // The body's position and Euler angles in degrees; zero without body.
    const SPM::V3d& GetPosition() override;
    SPM::V3d& GetDirection(SPM::V3d& out) override;
    std::uint8_t GetMoveFlags() override { return moveFlags; }

    // The movement rules of every command; the update is sent when the
    // agent has a zone avatar.
    void SendMove(std::uint8_t flags);
    // Flags and backward cleared, nothing sent.
    void ResetMoveFlags();
    // Nothing sent.
    void SetMoveFlags(std::uint8_t flags) { moveFlags = flags; }
    void ResetMove();
    void SendPosAndAngle(std::uint8_t value);

    // The player agent binds the zone avatar of the id, any other agent
    // keeps the id.
    void SetAvatarId(std::uint32_t id);
    // The zone avatar's id, else the kept one.
    std::uint32_t GetAvatarId() const;
    ZoneManagement::Avatar* GetZoneAvatar() const { return zoneAvatar.get(); }
    bool IsMovingBackward() const { return backward; }

    // Location requests: a teleport to the avatar, or only its zone.
    void RequestLocation(std::uint32_t targetId, const std::string& targetName, bool teleport);

private:
    void BindZoneAvatar(std::uint32_t id);
    void ReleaseZoneAvatar();
    // Translation of the scene node's world matrix.
    SPM::V3d GetWorldTranslation();
    void MoveAvatar(std::uint8_t flags, bool stopEmote);
    std::uint8_t RunningBit() const { return moveFlags & kRunning; }

    static int LuaSpawn(Agent& agent, lua_State* L);
    static int LuaChangeZone(Agent& agent, lua_State* L);
    static int LuaExit(Agent& agent, lua_State* L);
    static int LuaGetAvatarId(Agent& agent, lua_State* L);
    static int LuaSetAvatarId(Agent& agent, lua_State* L);
    static int LuaSendMove(Agent& agent, lua_State* L);
    template <std::uint8_t Direction>
    static int LuaStart(Agent& agent, lua_State* L);
    template <std::uint8_t Direction>
    static int LuaStop(Agent& agent, lua_State* L);
    static int LuaSendMoveBackwardStart(Agent& agent, lua_State* L);
    static int LuaSendMoveBackwardStop(Agent& agent, lua_State* L);
    static int LuaSendSwitchRunningMode(Agent& agent, lua_State* L);
    static int LuaSendPosAndAngle(Agent& agent, lua_State* L);
    static int LuaResetMove(Agent& agent, lua_State* L);
    template <bool Looping>
    static int LuaEmote(Agent& agent, lua_State* L);
    static int LuaEnterMachine(Agent& agent, lua_State* L);
    static int LuaQuitMachine(Agent& agent, lua_State* L);
    static int LuaChangeItem(Agent& agent, lua_State* L);
    static int LuaChangeData(Agent& agent, lua_State* L);
    static int LuaChangeStringData(Agent& agent, lua_State* L);
    static int LuaJoinClub(Agent& agent, lua_State* L);
    static int LuaLeaveClub(Agent& agent, lua_State* L);
    static int LuaGetMoveMaxDist(Agent& agent, lua_State* L);
    static int LuaSetMoveMaxDist(Agent& agent, lua_State* L);
    static int LuaSetPointAndClickMode(Agent& agent, lua_State* L);
    static int LuaIsInPointAndClickMode(Agent& agent, lua_State* L);
    template <bool Teleport>
    static int LuaLocationRequest(Agent& agent, lua_State* L);

    // Shared with the hub's zone client: neither deletes it while the other
    // still holds it.
    std::shared_ptr<ZoneManagement::Avatar> zoneAvatar;
    std::uint32_t avatarId = 0;
    std::uint8_t moveFlags = 0;
    bool backward = false;
};

} // namespace Corvo
