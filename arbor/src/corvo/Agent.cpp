/*
 * Ties a game agent to the zone avatar that stands for it online, turning movement and script
 * calls into calls on that avatar. BindZoneAvatar makes the tie when the player's agent gets an
 * id; without it, the calls that need an avatar do nothing or log an error. SendMove folds each
 * request into `moveFlags` and MoveAvatar passes the result on with position and direction. The
 * Lua functions registered by CreateLuaObject check their arguments and forward them. The hub is
 * only peeked at, so its users handle its absence.
 */
#include "arbor/src/corvo/Agent.h"

#include <utility>

#include "arbor/src/corvo/CorvoLog.h"
#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/onlineframework/LocationClientHandler.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/zonemanagement/Avatar.h"
#include "library/dev/src/zonemanagement/StringData.h"

namespace Corvo {

namespace {

// The symbol is made on the first call and then reused, since ComputePhysic looks it up on each
// run.
const SYS::Symbol& RunningModeKey()
{
    static const SYS::Symbol key = SYS::Symbol::FromCString("IsInRunningMode");
    return key;
}

// Held in a function so that it exists whenever it is first asked for, even during static
// initialization. It starts empty, which FindPlayerAgent takes as "ask the engine".
Agent::PlayerAgentFinder& Finder()
{
    static Agent::PlayerAgentFinder finder;
    return finder;
}

OnlineFramework::OnlineClient* Hub()
{
    return OnlineFramework::OnlineClient::PeekInstance();
}

// Avatar ids and other unsigned numbers of the scripts, truncated.
std::uint32_t CheckUnsignedArgument(lua_State* L, int index)
{
    // The step through 64 bits keeps ids above the signed 32-bit range: 4000000000 arrives
    // unchanged. 3.9 becomes 3, and -1 wraps to 4294967295.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(LuaPlus::CheckNumber(L, index)));
}

bool CheckBooleanArgument(lua_State* L, int index)
{
    // `lua_toboolean` alone would accept any value and take the number 0 as true, so other types
    // are refused first.
    if (lua_type(L, index) != LUA_TBOOLEAN)
        throw LuaPlus::LuaArgumentError(index, "boolean expected");
    return lua_toboolean(L, index) != 0;
}

// The script's 1 becomes kRunning and its 0 becomes no flag at all; other numbers are not meant
// here, as the product may land on other bits.
std::uint8_t RunningFlag(lua_State* L, int index)
{
    return static_cast<std::uint8_t>(LuaPlus::CheckInteger(L, index) * Agent::kRunning);
}

} // namespace

// Setting an empty finder brings back the lookup through the engine.
void Agent::SetPlayerAgentFinder(PlayerAgentFinder finder)
{
    Finder() = std::move(finder);
}

LSD::Element* Agent::FindPlayerAgent()
{
    // A finder's answer is final: when it returns null, the engine is not asked as well.
    if (Finder())
        return Finder()();
    auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent());
    LSD::LevelEngine* const levelEngine = engine ? engine->GetLevelEngine() : nullptr;
    return levelEngine ? levelEngine->GetPlayerAgent() : nullptr;
}

Agent::Agent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
             LSD::GameRenderInterface* render)
    : Meridel::Agent(information, computations, render)
{
}

Agent::~Agent()
{
    // The zone avatar stays (the hub keeps it), without this agent; the
    // location answers no longer move it.
    ReleaseZoneAvatar();
    // BindZoneAvatar gave the location handler a plain pointer to this agent, so it has to be
    // withdrawn before the object is gone. Hub and handler may both be missing by now.
    OnlineFramework::OnlineClient* const hub = Hub();
    OnlineFramework::LocationClientHandler* const location = hub ? hub->FindLocationHandler() : nullptr;
    if (location)
        location->ForgetTeleportingAgent(this);
}

void Agent::ReleaseZoneAvatar()
{
    // The avatar is shared and another agent may have bound itself to it since; only a link that
    // still points here is cut. Resetting the pointer then gives up this agent's share, not the
    // avatar itself.
    if (zoneAvatar && zoneAvatar->GetNetworkable() == this)
        zoneAvatar->SetNetworkable(nullptr);
    zoneAvatar.reset();
}

const SPM::V3d& Agent::GetPosition()
{
    // The method returns a reference, so an agent without a body needs a vector that outlives the
    // call.
    static const SPM::V3d zero;
    PHY::Element* const body = GetBody();
    return body ? body->GetMatrix().pos : zero;
}

// Returning the caller's own vector lets the call stand directly in an argument list, as
// MoveAvatar and LuaSpawn use it.
SPM::V3d& Agent::GetDirection(SPM::V3d& out)
{
    out = GetPhysicAngle();
    return out;
}

// Taken from the transform node and not from the physics body that GetPosition reads. This is the
// position sent to the zone.
SPM::V3d Agent::GetWorldTranslation()
{
    return GetTransform().GetNode().GetWorldMatrix().pos;
}

void Agent::MoveAvatar(std::uint8_t flags, bool stopEmote)
{
    if (!zoneAvatar)
        return;
    SPM::V3d direction;
    zoneAvatar->Move(GetWorldTranslation(), GetDirection(direction), flags, stopEmote);
}

// Merges a request into the flags already held and sends the sum. Starting forward, then left,
// holds both; stopping forward leaves left and kMoving; stopping left clears the last direction
// and kMoving with it. The move is sent even when the flags end up unchanged, as the position may
// have changed.
void Agent::SendMove(std::uint8_t flags)
{
    // No running while moving backward.
    if (!backward && (flags & kRunning))
        moveFlags |= kRunning;
    else
        moveFlags &= static_cast<std::uint8_t>(~kRunning);
    // kMoving marks the request as a start, and its directions are added. Without it the request
    // is a stop, and the named directions are flipped off. A request with no direction, such as a
    // change of running mode, leaves the held ones alone.
    if (flags & kMoving)
        moveFlags |= flags & kDirections;
    else if (moveFlags & kDirections)
        moveFlags ^= flags & kDirections;
    // kMoving is worked out anew from the directions, so it is set exactly while at least one is
    // held.
    if (moveFlags & kDirections)
        moveFlags |= kMoving;
    else
        moveFlags &= static_cast<std::uint8_t>(~kMoving);
    MoveAvatar(moveFlags, false);
}

// Clears the held state without telling the zone; ResetMove is the one that also sends it.
void Agent::ResetMoveFlags()
{
    moveFlags = 0;
    backward = false;
}

void Agent::ResetMove()
{
    // The flags are cleared before sending, so the zone receives a standing agent whatever was
    // held before.
    ResetMoveFlags();
    SendMove(0);
}

void Agent::SendPosAndAngle(std::uint8_t value)
{
    // Running is added for this one message and not stored in `moveFlags`. Unlike SendMove, this
    // asks for a running emote to stop.
    MoveAvatar(static_cast<std::uint8_t>((value * kRunning) | moveFlags), true);
}

void Agent::ComputePhysic(LuaPlus::LuaState* state, int steps, float factor, bool force)
{
    // The running flag follows the agent's attribute: exactly 1.0 sets it, any other value or a
    // missing attribute clears it. This override sends nothing for it; the next move carries the
    // flag. It is settled before the base class does its step.
    const double* const running = FindAttribute(RunningModeKey());
    if (running && *running == 1.0)
        moveFlags |= kRunning;
    else
        moveFlags &= static_cast<std::uint8_t>(~kRunning);
    Meridel::Agent::ComputePhysic(state, steps, factor, force);
}

void Agent::OneStepBack(const SPM::V3d& direction, int distance)
{
    // The base class steps back first, so the position sent below is the new one.
    Meridel::Agent::OneStepBack(direction, distance);
    if (zoneAvatar) {
        const double* const running = FindAttribute(RunningModeKey());
        const int runningValue = running ? static_cast<int>(*running) : 0;
        // Two messages go out in this order: the new position with the flags still held, then a
        // stop from ResetMove. Reversed, the first would already have lost the held directions.
        MoveAvatar(static_cast<std::uint8_t>((runningValue * kRunning) | moveFlags), true);
        ResetMove();
    }
    // Updated right away, with or without an avatar, instead of waiting for the hub's next regular
    // turn.
    if (OnlineFramework::OnlineClient* const hub = Hub())
        hub->Update();
}

float Agent::SampleStall(const SPM::V3d& position)
{
    // Read before the base class takes its own sample. Zero means that no sample exists yet, so a
    // forward move starts. Later samples repeat the held flags once more than a quarter second has
    // passed: 300 ms gives 0.3 and sends, 250 ms gives exactly 0.25 and does not.
    const std::uint32_t last = GetSampleTime();
    if (last == 0)
        SendMove(static_cast<std::uint8_t>(RunningBit() | kMoving | kMoveForward));
    else if (static_cast<float>(StallNow() - last) / 1000.0f > 0.25f)
        SendMove(RunningBit());
    return Meridel::Agent::SampleStall(position);
}

void Agent::HideClickMarker()
{
    // kMoveForward without kMoving is a stop, the counterpart of the forward start in SampleStall.
    // Outside point-and-click mode the keys own that direction, so it is left alone.
    if (IsInPointAndClickMode())
        SendMove(static_cast<std::uint8_t>(RunningBit() | kMoveForward));
    Meridel::Agent::HideClickMarker();
}

// A bound avatar's own id wins; the stored number serves agents that were never bound.
std::uint32_t Agent::GetAvatarId() const
{
    return zoneAvatar ? zoneAvatar->GetAvatarId() : avatarId;
}

void Agent::SetAvatarId(std::uint32_t id)
{
    // Only the player's agent takes over the online avatar. Other agents just remember the number
    // and leave the hub untouched.
    if (FindPlayerAgent() == this)
        BindZoneAvatar(id);
    else
        avatarId = id;
}

// Makes the avatar with this id the agent's own, filled from what the hub knows and set as the
// zone's current one. Without a hub nothing changes, and the id is not remembered either.
void Agent::BindZoneAvatar(std::uint32_t id)
{
    OnlineFramework::OnlineClient* const hub = Hub();
    if (!hub)
        return;
    ZoneManagement::Client& zone = hub->GetZoneClient();
    std::shared_ptr<ZoneManagement::Avatar> avatar = zone.GetSharedAvatar();
    // The zone's current avatar is reused when its id fits, which keeps its state. A missing one
    // or one with another id is replaced by a new avatar.
    if (!avatar || avatar->GetAvatarId() != id) {
        // Only this agent's hold goes: the hub may still have it as its
        // current avatar until it takes the new one below.
        ReleaseZoneAvatar();
        avatar = std::make_shared<ZoneManagement::Avatar>(id);
    } else if (zoneAvatar != avatar) {
        // The id fits, but this agent holds a different object, which must lose its link here
        // before the shared one is taken. When both are the same, nothing needs releasing.
        ReleaseZoneAvatar();
    }
    zoneAvatar = avatar;
    if (const ZoneManagement::StringData* const club = hub->FindClub(id))
        avatar->SetClub(*club);
    const MESSAGE::AvatarCharacteristicsMessage characteristics = hub->GetAvatarClient().GetCharacteristics(id);
    // The characteristics may belong to another avatar when none are known for this id; they are
    // copied only if the ids agree.
    if (characteristics.avatarId == avatar->GetAvatarId())
        avatar->GetCharacteristics() = characteristics;
    avatar->GetEquipment() = hub->GetEquipment(hub->GetInventoryId());
    // The link is set after any release above, and the avatar is complete before the zone gets it.
    avatar->SetNetworkable(this);
    zone.SetAvatar(avatar);
    hub->GetInstanceSelection().SetAvatarId(id);
    // A missing location handler is logged but does not undo the binding: moves still work, only
    // teleport answers have no agent to move.
    if (OnlineFramework::LocationClientHandler* const location = hub->FindLocationHandler())
        location->SetTeleportingAgent(this);
    else
        SYS_LOG_ERROR(GetLogger(), "Agent", "Cannot set avatar on an invalid locationHandler");
}

// Asks where another avatar is, either to go there or just to know. At most one request is under
// way at a time.
void Agent::RequestLocation(std::uint32_t targetId, const std::string& targetName, bool teleport)
{
    OnlineFramework::OnlineClient* const hub = Hub();
    if (!zoneAvatar || !hub) {
        SYS_LOG_ERROR(GetLogger(), "Agent", "TeleportToAvatarLUA called with an invalid avatar");
        return;
    }
    OnlineFramework::LocationClientHandler* const location = hub->FindLocationHandler();
    if (!location) {
        SYS_LOG_ERROR(GetLogger(), "Agent", "Cannot set avatar on an invalid locationHandler");
        return;
    }
    // Cleared before the checks on the target, so even a request that is then turned down ends an
    // earlier summon.
    location->SetSummon(false);
    const std::uint32_t ownId = hub->GetZoneClient().GetAvatarId();
    SYS_LOG_DEBUG(GetLogger(), "Agent", "AvatarId %u asked something about %u", ownId, targetId);
    if (targetId == ownId) {
        SYS_LOG_ERROR(GetLogger(), "Agent", "Avatar %u wants to teleport to himself ?!!!!", ownId);
        return;
    }
    // No target, or a request still pending, is ignored without a message; overwriting the stored
    // target now would mix up the answer on its way.
    if (targetId == 0 || location->IsTeleportationPending())
        return;
    // Everything the answer will need is stored before the request is sent. SetDirect keeps the
    // difference between teleporting and merely asking, since both send the same question.
    location->SetTargetAvatarName(targetName);
    location->SetTargetAvatarId(targetId);
    location->SetPending(true);
    location->SetDirect(teleport);
    location->GetClient().GetAvatarLocation(ownId, targetId);
}

// Extends the base class's table. Each function is registered with this agent's address, so the
// table's functions must not be called once the agent is gone.
LuaPlus::LuaObject Agent::CreateLuaObject(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = Meridel::Agent::CreateLuaObject(parent);
    table.RegisterObjectFunctor("Spawn", this, &Agent::LuaSpawn);
    table.RegisterObjectFunctor("ChangeZone", this, &Agent::LuaChangeZone);
    table.RegisterObjectFunctor("Exit", this, &Agent::LuaExit);
    table.RegisterObjectFunctor("GetAvatarId", this, &Agent::LuaGetAvatarId);
    table.RegisterObjectFunctor("SetAvatarId", this, &Agent::LuaSetAvatarId);
    table.RegisterObjectFunctor("SendMove", this, &Agent::LuaSendMove);
    // Each of these pairs shares two templates, with the direction fixed at compile time. Backward
    // has its own functions because it also changes `backward`.
    table.RegisterObjectFunctor("SendMoveLeftStart", this, &Agent::LuaStart<kMoveLeft>);
    table.RegisterObjectFunctor("SendMoveLeftStop", this, &Agent::LuaStop<kMoveLeft>);
    table.RegisterObjectFunctor("SendMoveForwardStart", this, &Agent::LuaStart<kMoveForward>);
    table.RegisterObjectFunctor("SendMoveForwardStop", this, &Agent::LuaStop<kMoveForward>);
    table.RegisterObjectFunctor("SendMoveRightStart", this, &Agent::LuaStart<kMoveRight>);
    table.RegisterObjectFunctor("SendMoveRightStop", this, &Agent::LuaStop<kMoveRight>);
    table.RegisterObjectFunctor("SendStrafeLeftStart", this, &Agent::LuaStart<kStrafeLeft>);
    table.RegisterObjectFunctor("SendStrafeLeftStop", this, &Agent::LuaStop<kStrafeLeft>);
    table.RegisterObjectFunctor("SendStrafeRightStart", this, &Agent::LuaStart<kStrafeRight>);
    table.RegisterObjectFunctor("SendStrafeRightStop", this, &Agent::LuaStop<kStrafeRight>);
    table.RegisterObjectFunctor("SendMoveBackwardStart", this, &Agent::LuaSendMoveBackwardStart);
    table.RegisterObjectFunctor("SendMoveBackwardStop", this, &Agent::LuaSendMoveBackwardStop);
    table.RegisterObjectFunctor("SendSwitchRunningMode", this, &Agent::LuaSendSwitchRunningMode);
    table.RegisterObjectFunctor("SendPosAndAngle", this, &Agent::LuaSendPosAndAngle);
    table.RegisterObjectFunctor("ResetMove", this, &Agent::LuaResetMove);
    table.RegisterObjectFunctor("SendEmote", this, &Agent::LuaEmote<false>);
    table.RegisterObjectFunctor("SendLoopEmote", this, &Agent::LuaEmote<true>);
    table.RegisterObjectFunctor("EnterMachine", this, &Agent::LuaEnterMachine);
    table.RegisterObjectFunctor("QuitMachine", this, &Agent::LuaQuitMachine);
    table.RegisterObjectFunctor("ChangeItem", this, &Agent::LuaChangeItem);
    table.RegisterObjectFunctor("ChangeData", this, &Agent::LuaChangeData);
    table.RegisterObjectFunctor("ChangeStringData", this, &Agent::LuaChangeStringData);
    table.RegisterObjectFunctor("JoinClub", this, &Agent::LuaJoinClub);
    table.RegisterObjectFunctor("LeaveClub", this, &Agent::LuaLeaveClub);
    table.RegisterObjectFunctor("GetMoveMaxDist", this, &Agent::LuaGetMoveMaxDist);
    table.RegisterObjectFunctor("SetMoveMaxDist", this, &Agent::LuaSetMoveMaxDist);
    table.RegisterObjectFunctor("SetPointAndClickMode", this, &Agent::LuaSetPointAndClickMode);
    table.RegisterObjectFunctor("IsInPointAndClickMode", this, &Agent::LuaIsInPointAndClickMode);
    // Both names lead to the same request; the template argument says whether the agent should go
    // to the target.
    table.RegisterObjectFunctor("TeleportToAvatarId", this, &Agent::LuaLocationRequest<true>);
    table.RegisterObjectFunctor("LocationInformationOfAvatarId", this, &Agent::LuaLocationRequest<false>);
    table.RegisterObjectFunctor("GetMoveMaxDist", this, &Agent::LuaGetMoveMaxDist);
    table.RegisterObjectFunctor("SetMoveMaxDist", this, &Agent::LuaSetMoveMaxDist);
    return table;
}

int Agent::LuaSpawn(Agent& agent, lua_State* L)
{
    // Arguments start at index 2, as index 1 holds the table the function is called on. They are
    // read before the guard, so a wrong type raises an error even when there is nothing to spawn.
    const std::string zoneName = LuaPlus::CheckString(L, 2);
    OnlineFramework::OnlineClient* const hub = Hub();
    if (!GAF::GameEngine::GetCurrent() || !hub || !agent.zoneAvatar)
        return 0;
    const auto zoneId = static_cast<std::uint16_t>(hub->GetZoneId(zoneName));
    SPM::V3d direction;
    agent.zoneAvatar->Spawn(zoneId, agent.GetWorldTranslation(), agent.GetDirection(direction),
                            hub->GetInstanceSelection().BuildPreferences(), hub->GetPartition());
    return 0;
}

int Agent::LuaChangeZone(Agent& agent, lua_State* L)
{
    const std::string zoneName = LuaPlus::CheckString(L, 2);
    OnlineFramework::OnlineClient* const hub = Hub();
    if (!GAF::GameEngine::GetCurrent() || !hub)
        return 0;
    const auto zoneId = static_cast<std::uint16_t>(hub->GetZoneId(zoneName));
    // Logged before the avatar is checked, so the attempt shows up even when no avatar is bound
    // and nothing is sent.
    SYS_LOG_DEBUG(GetLogger(), "Agent", "ChangeZone to zoneId[%u] zoneName[%s]", static_cast<unsigned>(zoneId),
                  zoneName.c_str());
    if (!agent.zoneAvatar)
        return 0;
    SPM::V3d direction;
    agent.zoneAvatar->ChangeZone(zoneId, agent.GetWorldTranslation(), agent.GetDirection(direction),
                                 hub->GetInstanceSelection().BuildPreferences());
    return 0;
}

int Agent::LuaExit(Agent& agent, lua_State*)
{
    if (agent.zoneAvatar)
        agent.zoneAvatar->Exit();
    return 0;
}

int Agent::LuaGetAvatarId(Agent& agent, lua_State* L)
{
    const std::uint32_t id = agent.GetAvatarId();
    // Scripts get nil for "no id", because the number 0 counts as true in Lua.
    if (id == 0)
        lua_pushnil(L);
    else
        lua_pushnumber(L, id);
    return 1;
}

int Agent::LuaSetAvatarId(Agent& agent, lua_State* L)
{
    // For the player's agent this does far more than store a number: it binds the zone avatar.
    agent.SetAvatarId(CheckUnsignedArgument(L, 2));
    return 0;
}

int Agent::LuaSendMove(Agent& agent, lua_State* L)
{
    agent.SendMove(static_cast<std::uint8_t>(LuaPlus::CheckInteger(L, 2)));
    return 0;
}

template <std::uint8_t Direction>
int Agent::LuaStart(Agent& agent, lua_State* L)
{
    // Adding the flags equals combining their bits as long as the script passes 0 or 1: 1 with
    // kMoveLeft gives kRunning, kMoving and kMoveLeft.
    agent.SendMove(static_cast<std::uint8_t>(RunningFlag(L, 2) + kMoving + Direction));
    return 0;
}

template <std::uint8_t Direction>
int Agent::LuaStop(Agent& agent, lua_State* L)
{
    // The same sum without kMoving, which SendMove reads as the end of this direction.
    agent.SendMove(static_cast<std::uint8_t>(RunningFlag(L, 2) + Direction));
    return 0;
}

int Agent::LuaSendMoveBackwardStart(Agent& agent, lua_State*)
{
    // Set before sending and kept until the stop. A strafe started meanwhile with running 1 is
    // then sent without kRunning, as SendMove drops it while `backward` holds.
    agent.backward = true;
    agent.SendMove(kMoving | kMoveBackward);
    return 0;
}

int Agent::LuaSendMoveBackwardStop(Agent& agent, lua_State*)
{
    // The stop is sent while `backward` still holds; only later moves may run again.
    agent.SendMove(kMoveBackward);
    agent.backward = false;
    return 0;
}

int Agent::LuaSendSwitchRunningMode(Agent& agent, lua_State* L)
{
    // With neither kMoving nor a direction, only the running flag can change and the held
    // directions stay.
    agent.SendMove(RunningFlag(L, 2));
    return 0;
}

int Agent::LuaSendPosAndAngle(Agent& agent, lua_State* L)
{
    agent.SendPosAndAngle(static_cast<std::uint8_t>(LuaPlus::CheckInteger(L, 2)));
    return 0;
}

int Agent::LuaResetMove(Agent& agent, lua_State*)
{
    agent.ResetMove();
    return 0;
}

template <bool Looping>
int Agent::LuaEmote(Agent& agent, lua_State* L)
{
    // Cut to 16 bits, so ids have to stay below 65536; 65537 would arrive as 1.
    const auto emote = static_cast<std::uint16_t>(CheckUnsignedArgument(L, 2));
    if (agent.zoneAvatar)
        agent.zoneAvatar->Emote(Looping, emote);
    return 0;
}

int Agent::LuaEnterMachine(Agent& agent, lua_State* L)
{
    // Both names are checked before the avatar, so a faulty script fails the same way with or
    // without one.
    const std::string first = LuaPlus::CheckString(L, 2);
    const std::string second = LuaPlus::CheckString(L, 3);
    if (agent.zoneAvatar)
        agent.zoneAvatar->EnterMachine(first, second);
    return 0;
}

int Agent::LuaQuitMachine(Agent& agent, lua_State*)
{
    if (agent.zoneAvatar)
        agent.zoneAvatar->ExitMachine();
    return 0;
}

int Agent::LuaChangeItem(Agent& agent, lua_State* L)
{
    // The count includes the table at index 1: 3 means item and remove flag, 4 puts a slot in
    // front. Any other count does nothing and raises no error.
    const int count = lua_gettop(L);
    if (count == 3) {
        const std::uint32_t item = CheckUnsignedArgument(L, 2);
        const bool remove = CheckBooleanArgument(L, 3);
        if (agent.zoneAvatar)
            agent.zoneAvatar->ChangeItem(item, remove);
    } else if (count == 4) {
        const std::uint32_t slot = CheckUnsignedArgument(L, 2);
        const std::uint32_t item = CheckUnsignedArgument(L, 3);
        const bool remove = CheckBooleanArgument(L, 4);
        // The hub's record of the slot is changed first and needs no avatar; the zone is told
        // afterwards if one is bound.
        if (OnlineFramework::OnlineClient* const hub = Hub())
            hub->SetEquippedItem(slot, item, remove);
        // The zone hears of the item even when it was taken off.
        if (agent.zoneAvatar)
            agent.zoneAvatar->ChangeItem(item, remove);
    }
    return 0;
}

int Agent::LuaChangeData(Agent& agent, lua_State* L)
{
    const std::uint32_t key = CheckUnsignedArgument(L, 2);
    const std::uint32_t value = CheckUnsignedArgument(L, 3);
    if (agent.zoneAvatar)
        agent.zoneAvatar->ChangeData(key, value);
    return 0;
}

int Agent::LuaChangeStringData(Agent& agent, lua_State* L)
{
    const std::uint32_t key = CheckUnsignedArgument(L, 2);
    const std::string value = LuaPlus::CheckString(L, 3);
    if (agent.zoneAvatar)
        agent.zoneAvatar->ChangeStringData(key, value);
    return 0;
}

int Agent::LuaJoinClub(Agent& agent, lua_State* L)
{
    // The club is put together from both arguments first, so a missing name raises an error before
    // anything is sent.
    ZoneManagement::StringData club;
    club.id = CheckUnsignedArgument(L, 2);
    club.name = LuaPlus::CheckString(L, 3);
    if (agent.zoneAvatar)
        agent.zoneAvatar->JoinClub(club);
    return 0;
}

int Agent::LuaLeaveClub(Agent& agent, lua_State* L)
{
    const std::uint32_t club = CheckUnsignedArgument(L, 2);
    if (agent.zoneAvatar)
        agent.zoneAvatar->LeaveClub(club);
    return 0;
}

int Agent::LuaGetMoveMaxDist(Agent& agent, lua_State* L)
{
    lua_pushnumber(L, agent.GetMoveMaxDistance());
    return 1;
}

int Agent::LuaSetMoveMaxDist(Agent& agent, lua_State* L)
{
    agent.SetMoveMaxDistance(static_cast<float>(LuaPlus::CheckNumber(L, 2)));
    return 0;
}

int Agent::LuaSetPointAndClickMode(Agent& agent, lua_State* L)
{
    // Takes a true boolean only; a script passing 0 or 1 gets an argument error instead of a
    // silent "on".
    agent.SetPointAndClickMode(CheckBooleanArgument(L, 2));
    return 0;
}

int Agent::LuaIsInPointAndClickMode(Agent& agent, lua_State* L)
{
    lua_pushboolean(L, agent.IsInPointAndClickMode() ? 1 : 0);
    return 1;
}

template <bool Teleport>
int Agent::LuaLocationRequest(Agent& agent, lua_State* L)
{
    // Number and name are both required. The name is only kept beside the request, while the
    // number is what the location client is asked about.
    const auto target = static_cast<std::uint32_t>(LuaPlus::CheckInteger(L, 2));
    const std::string name = LuaPlus::CheckString(L, 3);
    agent.RequestLocation(target, name, Teleport);
    return 0;
}

} // namespace Corvo
