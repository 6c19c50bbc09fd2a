#include "meridel/src/Agent.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <vector>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/BillboardComponent.h"
#include "library/dev/src/lsd/CameraComponents.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "meridel/src/CityKeys.h"
#include "meridel/src/IdleAnimationComponent.h"

namespace Meridel {

namespace {

// Beyond this a walk is stalled; within it a target counts as reached.
const float kStallDistance = 20.0f;
const float kClickMarkerFadeDistance = 250.0f;
const float kRestHeight = 90.0f;
const float kExtraLineScale = 0.75f;

uint32_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

Agent::Clock& StallClock()
{
    static Agent::Clock clock = &SteadyMilliseconds;
    return clock;
}

struct AgentKeys
{
    SYS::Symbol currentSpeed = SYS::Symbol::FromCString("CurrentSpeed");
    SYS::Symbol isWalkingForward = SYS::Symbol::FromCString("IsWalkingForward");
    SYS::Symbol isTrigger = SYS::Symbol::FromCString("IsTrigger");
    SYS::Symbol zoneName = GetCityKeys().zoneName;
    SYS::Symbol no3DName = GetCityKeys().no3DName;
    SYS::Symbol namePositionY = GetCityKeys().namePositionY;
    SYS::Symbol isNpc = SYS::Symbol::FromCString("IsNPC");
    SYS::Symbol dontLookAtPlayer = GetCityKeys().dontLookAtPlayer;
};

// Red 1.0, green 0.988, blue 0.62, opaque.
const uint32_t kNameColour = 0xFFFFFC9Eu;

const AgentKeys& GetAgentKeys()
{
    static const AgentKeys keys;
    return keys;
}

// A table of the Meridel global table, nil when either is missing.
LuaPlus::LuaObject MeridelTable(LuaPlus::LuaState* state, const char* name)
{
    if (!state)
        return LuaPlus::LuaObject();
    const LuaPlus::LuaObject meridel = state->GetGlobal("Meridel");
    if (!meridel.IsTable())
        return LuaPlus::LuaObject();
    const LuaPlus::LuaObject table = meridel.GetByName(name);
    return table.IsTable() ? table : LuaPlus::LuaObject();
}

bool ReadVectorArgument(lua_State* L, int index, SPM::V3d& out)
{
    if (!lua_istable(L, index))
        return false;
    out = LUA::GetV3d(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, index));
    return true;
}

} // namespace

float& Agent::SharedWalkingSpeed()
{
    static float speed = 0.0f;
    return speed;
}

void Agent::SetStallClock(Clock clock)
{
    StallClock() = clock ? clock : &SteadyMilliseconds;
}

uint32_t Agent::StallNow()
{
    return StallClock()();
}

Agent::Agent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
             LSD::GameRenderInterface* render)
    : LSD::Agent(information, computations, render)
{
    idleAnimation = new IdleAnimationComponent;
    AddComponent(idleAnimation);
}

Agent::~Agent() = default;

LuaPlus::LuaObject Agent::CreateLuaObject(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = LSD::Agent::CreateLuaObject(parent);
    table.RegisterObjectFunctor("ComputePhysic", this, &Agent::LuaComputePhysic);
    table.RegisterObjectFunctor("SetTargetPos", this, &Agent::LuaSetTargetPos);
    table.RegisterObjectFunctor("SetTargetAngle", this, &Agent::LuaSetTargetAngle);
    table.RegisterObjectFunctor("OneStepBack", this, &Agent::LuaOneStepBack);
    table.RegisterObjectFunctor("SetClubName", this, &Agent::LuaSetClubName);
    table.RegisterObjectFunctor("SetAvatarTitle", this, &Agent::LuaSetAvatarTitle);
    table.RegisterObjectFunctor("UpdateBillboard", this, &Agent::LuaUpdateBillboard);
    table.RegisterObjectFunctor("ForceNextPhysicFrame", this, &Agent::LuaForceNextPhysicFrame);
    return table;
}

void Agent::OnModelLoaded()
{
    LSD::Agent::OnModelLoaded();
    if (!GetModel() || !GetModel()->IsReady())
        return;
    const AgentKeys& keys = GetAgentKeys();
    LSD::BillboardComponent* billboard = GetBillboardComponent();
    const std::string name = GetRealName();
    if (billboard && !name.empty() && GetAttribute(keys.no3DName) == 0.0) {
        billboard->SetText(name);
        billboard->SwitchOn();
        billboard->SetColour(kNameColour);
        const std::string title = GetTitle();
        if (!title.empty()) {
            const std::string shown = "< " + title + " >";
            if (billboard->GetLineCount() == 1)
                billboard->AddLine(shown, kExtraLineScale);
            else
                billboard->SetLineText(1, shown);
        }
        const double offset = GetAttribute(keys.namePositionY);
        if (offset != 0.0)
            billboard->SetOffset(SPM::V3d(0.0f, static_cast<float>(offset), 0.0f));
    }
    if (GetAttribute(keys.isNpc) != 0.0 && GetAttribute(keys.dontLookAtPlayer) == 0.0 &&
        !GetComponent("LookAtPlayer"))
        AddComponent(new LSD::LookAtPlayerComponent);
    ShapeBody();
}

void Agent::ShapeBody()
{
    const CityKeys& keys = GetCityKeys();
    CreateAttributeMap();
    if (const double* const shape = FindAttribute(keys.muscularShape)) {
        if (MDL::Model* const instance = GetModel()->GetInstance())
            instance->SetMuscularShape(static_cast<float>(*shape));
    }
    const double height = GetAttribute(keys.height);
    if (height > 0.0)
        SetHeight(static_cast<float>(height), false);
}

void Agent::SetTargetPosition(const SPM::V3d& position)
{
    targetPosition = position;
}

void Agent::SetTargetAngle(const SPM::V3d& angle)
{
    targetAngle = angle;
}

void Agent::PlaceBody(const SPM::V3d& p)
{
    PHY::Element* body = GetBody();
    if (!body)
        return;
    SPM::Mtx4x3 matrix = body->GetMatrix();
    matrix.pos = p;
    body->SetMatrix(matrix);
}

void Agent::TakeBodyMatrix()
{
    UpdatePhysicToModel();
}

void Agent::OneStepBack(const SPM::V3d& direction, int distance)
{
    const float k = distance == 0 ? 75.0f : static_cast<float>(distance);
    const SPM::V3d p = GetPhysicPos() + direction * k;
    PlaceBody(p);
    SetTargetPosition(p);
}

float Agent::SampleStall(const SPM::V3d& position)
{
    const uint32_t now = StallClock()();
    if (sampleTime == 0) {
        sampleTime = now;
        samplePosition = position;
        return 50.0f;
    }
    if (static_cast<float>(now - sampleTime) / 1000.0f > 0.25f) {
        const float moved = (position - samplePosition).GetLength();
        sampleTime = now;
        samplePosition = position;
        return moved;
    }
    return 50.0f;
}

void Agent::FadeClickMarker(float distance)
{
    if (!pointAndClick || distance >= kClickMarkerFadeDistance)
        return;
    const LuaPlus::LuaObject pointAndClickTable = MeridelTable(luaState, "PointAndClick");
    if (!pointAndClickTable.IsTable())
        return;
    const LuaPlus::LuaObject fade = pointAndClickTable.GetByName("FadeFX");
    if (fade.IsFunction())
        LuaPlus::LuaFunction<void>{fade}(pointAndClickTable, static_cast<double>(distance),
                                         static_cast<double>(kClickMarkerFadeDistance));
}

void Agent::HideClickMarker()
{
    if (!pointAndClick)
        return;
    const LuaPlus::LuaObject pointAndClickTable = MeridelTable(luaState, "PointAndClick");
    if (!pointAndClickTable.IsTable())
        return;
    sampleTime = 0;
    const LuaPlus::LuaObject hide = pointAndClickTable.GetByName("HideFX");
    if (hide.IsFunction())
        LuaPlus::LuaFunction<void>{hide}(pointAndClickTable);
}

float Agent::WalkTowardTarget(const SPM::V3d& position, SPM::V3d& velocity, float speed, float distance)
{
    const float length = velocity.GetLength();
    float result = length;
    if (length <= 0.5f || pointAndClick) {
        velocity = *targetPosition - position;
        if (speed < 0.5f || pointAndClick)
            speed = static_cast<float>(GetAttribute(GetAgentKeys().currentSpeed));
        velocity.NormalizeOrZero();
        velocity *= speed;
        StartWalkingForward();
        result = length > 0.5f ? length : speed;
    }
    FadeClickMarker(distance);
    return result;
}

float Agent::ArriveAtTarget(SPM::V3d& position, float moved, float& speed, bool force)
{
    if (!force && moved <= kStallDistance && targetPosition)
        position = *targetPosition;
    if (GetAttribute(GetAgentKeys().isWalkingForward) != 0.0)
        StopWalkingForward();
    speed = 0.0f;
    targetPosition.reset();
    targetAngle.reset();
    HideClickMarker();
    return 0.0f;
}

PHY::Geoms::Geom* Agent::FindGeomNamed(const std::string& name) const
{
    std::list<PHY::Geoms::Geom*> geoms;
    GetAllGeoms(geoms);
    for (PHY::Geoms::Geom* geom : geoms) {
        if (geom && geom->GetName() == name)
            return geom;
    }
    return nullptr;
}

void Agent::GroundStep(SPM::V3d& p)
{
    PHY::Geoms::Geom* ray = FindGeomNamed("Body_Ray");
    if (!ray)
        return;
    float depth = kRestHeight;
    float highest = 0.0f;
    bool found = false;
    for (const PHY::ContactRecord& record : ray->GetContacts()) {
        LSD::TracedContact traced;
        if (!TraceContact(record, traced) || !traced.destination || traced.destination == this)
            continue;
        if (!found || traced.position.y > highest) {
            found = true;
            highest = traced.position.y;
            depth = traced.depth;
        }
        LSD::PhysicElement* ground = traced.destination;
        ground->CreateAttributeMap();
        const double zone = ground->GetAttribute(GetAgentKeys().zoneName);
        if (zone != 0.0)
            currentZone = SYS::Symbol(static_cast<uint32_t>(static_cast<int64_t>(zone)));
    }
    p.y += (kRestHeight - depth) * 0.5f;
}

bool Agent::PushOutStep(SPM::V3d& p, LSD::TracedContact& trigger)
{
    PHY::Geoms::Geom* box = FindGeomNamed("Body_Box");
    if (!box)
        return false;
    std::vector<LSD::TracedContact> contacts;
    std::set<PHY::Geoms::Geom*> others;
    for (const PHY::ContactRecord& record : box->GetContacts()) {
        LSD::TracedContact traced;
        if (!TraceContact(record, traced) || !traced.destination || traced.destination == this)
            continue;
        contacts.push_back(traced);
        others.insert(traced.destinationGeom);
    }
    bool found = false;
    for (PHY::Geoms::Geom* other : others) {
        SPM::V3d sum;
        float deepest = 0.0f;
        for (const LSD::TracedContact& traced : contacts) {
            if (traced.destinationGeom != other)
                continue;
            sum += traced.normal * traced.depth;
            deepest = std::max(deepest, traced.depth);
            if (!found && traced.destination->GetAttribute(GetAgentKeys().isTrigger) != 0.0) {
                found = true;
                trigger = traced;
            }
        }
        sum.NormalizeOrZero();
        p.x += sum.x * deepest;
        p.z += sum.z * deepest;
    }
    return found;
}

void Agent::ComputePhysic(LuaPlus::LuaState* state, int steps, float factor, bool force)
{
    luaState = state;
    const bool targetWalking = targetPosition && targetAngle;
    if (!forceNextPhysicFrame && GetVelocity().IsZero() && !targetWalking) {
        SetMoveRequested(false);
        if (GetBody())
            TakeBodyMatrix();
        return;
    }
    SPM::V3d p = GetPhysicPos();
    SPM::V3d v = GetVelocity();
    float& speed = SharedWalkingSpeed();

    if (targetWalking) {
        const SPM::V3d target = *targetPosition;
        const float distance = (p - target).GetLength();
        const bool inReach = distance < moveMaxDistance;
        const float moved = SampleStall(p);
        const SPM::V3d sampled = samplePosition;
        if (SPM::V3d::Dot(target - p, target - sampled) <= 0.0f)
            ArriveAtTarget(p, moved, speed, force);
        else if (distance > kStallDistance && (inReach || pointAndClick) && moved > kStallDistance)
            speed = WalkTowardTarget(p, v, speed, distance);
        else if (inReach || force)
            ArriveAtTarget(p, moved, speed, force);
        else
            p = target;  // far away: teleport, the next call arrives
    }

    v = SPM::V3d(v.x * factor, 0.0f, v.z * factor);
    SetMoveRequested(v.x != 0.0f || v.z != 0.0f);

    LSD::TracedContact trigger;
    bool triggered = false;
    for (int i = 0; i < steps && !triggered; ++i) {
        p += v;
        if (!GetBody())
            continue;
        PlaceBody(p);
        ClearCollisions();
        GetBody()->CollideWithWorld();
        GroundStep(p);
        triggered = PushOutStep(p, trigger);
    }

    if (force && !triggered && currentZone.GetIndex() != 0 && luaState) {
        const LuaPlus::LuaObject spawn = luaState->GetGlobal("PlayerSpawnOrChangeZone");
        if (spawn.IsFunction())
            LuaPlus::LuaFunction<void>{spawn}(GetLuaObject(), currentZone.ToString());
    }
    if (GetBody()) {
        PlaceBody(p);
        TakeBodyMatrix();
    }
    SetVelocity(SPM::V3d());
    if (triggered)
        OnTriggerContact(trigger);
    forceNextPhysicFrame = false;
}

void Agent::OnTriggerContact(const LSD::TracedContact& contact)
{
    LSD::PhysicElement* triggerElement = contact.destination;
    if (!triggerElement)
        return;
    LuaPlus::LuaState* state = LUA::GetGlobalState() ? LUA::GetGlobalState() : luaState;
    const LuaPlus::LuaObject manager = MeridelTable(state, "TriggerManager");
    if (!manager.IsTable())
        return;
    const LuaPlus::LuaObject process = manager.GetByName("ProcessSimpleTrigger");
    if (!process.IsFunction())
        return;
    LuaPlus::LuaObject arguments;
    arguments.AssignNewTable(state);
    arguments.SetObject("contactNormale", LUA::CreateVectorTable(state, contact.normal));
    const float heading = triggerElement->GetTransform().GetNode().GetWorldMatrix().GetRotation().GetHeadingDegrees();
    arguments.SetNumber("triggerAngle", heading);
    arguments.SetObject("elementDest", triggerElement->GetLuaObject());
    LuaPlus::LuaFunction<void>{process}(triggerElement->GetLuaObject(), arguments);
}

void Agent::OnCheckPointReached(LSD::Element& checkPoint)
{
    const LuaPlus::LuaObject& self = GetLuaObject();
    if (!self.IsTable())
        return;
    const LuaPlus::LuaObject process = self.GetByName("ProcessCheckPoint");
    if (process.IsFunction())
        LuaPlus::LuaFunction<void>{process}(self, checkPoint.GetLuaObject());
}

void Agent::UpdateBillboard()
{
    LSD::BillboardComponent* billboard = GetBillboardComponent();
    if (!billboard)
        return;
    const std::size_t wanted = 1 + (clubName.empty() ? 0 : 1) + (avatarTitle.empty() ? 0 : 1);
    while (billboard->GetLineCount() > wanted)
        billboard->RemoveLastLine();
    if (!avatarTitle.empty()) {
        if (billboard->GetLineCount() < wanted)
            billboard->AddLine(std::string(), kExtraLineScale);
        billboard->SetLineText(1, avatarTitle);
    }
    if (!clubName.empty()) {
        if (billboard->GetLineCount() < wanted)
            billboard->AddLine(std::string(), kExtraLineScale);
        billboard->SetLineText(wanted - 1, clubName);
    }
}

int Agent::LuaComputePhysic(Agent& agent, lua_State* L)
{
    const lua_Integer steps = luaL_checkinteger(L, 2);
    const lua_Number factor = luaL_checknumber(L, 3);
    luaL_checktype(L, 4, LUA_TBOOLEAN);
    const bool force = lua_toboolean(L, 4) != 0;
    // A negative count would be a huge unsigned loop: it runs no step.
    const int count = steps <= 0 ? 0 : static_cast<int>(std::min<lua_Integer>(steps, 0x7FFFFFFF));
    agent.ComputePhysic(LuaPlus::LuaState::CastState(L), count, static_cast<float>(factor), force);
    return 0;
}

int Agent::LuaSetTargetPos(Agent& agent, lua_State* L)
{
    SPM::V3d position;
    if (!ReadVectorArgument(L, 2, position))
        return luaL_argerror(L, 2, "table expected");
    agent.SetTargetPosLua(position);
    return 0;
}

int Agent::LuaSetTargetAngle(Agent& agent, lua_State* L)
{
    SPM::V3d angle;
    if (!ReadVectorArgument(L, 2, angle))
        return luaL_argerror(L, 2, "table expected");
    agent.SetTargetAngleLua(angle);
    return 0;
}

int Agent::LuaOneStepBack(Agent& agent, lua_State* L)
{
    SPM::V3d direction;
    if (!ReadVectorArgument(L, 2, direction))
        return luaL_argerror(L, 2, "table expected");
    if (lua_type(L, 3) != LUA_TNUMBER)
        return luaL_argerror(L, 3, "number expected");
    const lua_Number steps = lua_tonumber(L, 3);
    if (!LuaPlus::NumberFits<int>(steps))
        return luaL_argerror(L, 3, "number out of range");
    agent.OneStepBack(direction, LuaPlus::NumberTo<int>(steps));
    return 0;
}

int Agent::LuaSetClubName(Agent& agent, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "string expected");
    agent.SetClubName(lua_tostring(L, 2));
    return 0;
}

int Agent::LuaSetAvatarTitle(Agent& agent, lua_State* L)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 2, "string expected");
    agent.SetAvatarTitle(lua_tostring(L, 2));
    return 0;
}

int Agent::LuaUpdateBillboard(Agent& agent, lua_State*)
{
    agent.UpdateBillboard();
    return 0;
}

int Agent::LuaForceNextPhysicFrame(Agent& agent, lua_State*)
{
    agent.ForceNextPhysicFrame();
    return 0;
}

} // namespace Meridel
