/*
 * Runs Lua actions when an activator enters or leaves a trigger, and a click script when an
 * element is clicked. Compute drives a trigger in a fixed order: find the activator, test for it,
 * run the entry or exit action if the answer changed, then drop the per-step data. The physics
 * trigger tests contacts of the element's own body; the distance trigger reuses that logic with a
 * sphere actor of its own. Who may activate is kept as a category mask, which goes into the
 * collide bits before the test.
 */
#include "library/dev/src/lsd/TriggerComponents.h"

#include <cmath>
#include <map>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "library/dev/src/lua/ScriptLoader.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace LSD {

namespace {

const SYS::Symbol kTriggerByGroup = SYS::Symbol::FromCString("IsActivatedByGroup");
const SYS::Symbol kTriggerActivatedBy = SYS::Symbol::FromCString("ActivatedBy");
const SYS::Symbol kTriggerOnEntry = SYS::Symbol::FromCString("OnEntryLuaFuncName");
const SYS::Symbol kTriggerOnExit = SYS::Symbol::FromCString("OnExitLuaFuncName");
const SYS::Symbol kTriggerDistance = SYS::Symbol::FromCString("ActivationDistance");

// Collision category of trigger volumes.
constexpr uint32_t kTriggerCategory = 128;
constexpr uint32_t kCameraCategory = 4;
const char* const kCameraGroup = "ActiveCamera";
const char* const kCameraDefinition = "CameraPhysicForTrigger";
const char* const kClickScript = "Scripts/OnClick.lua";

// The values are category bits that can be combined: AllPlayers is 8 + 256 = 264, and
// AllPayersAndNPCs adds 64 for 328. The ActivatedBy attribute must match a key exactly, or
// InitializeFromParent logs an undefined group.
const std::map<std::string, uint32_t>& ActivatorGroups()
{
    static const std::map<std::string, uint32_t> groups = {
        {"MyPlayer", 8},    {"OtherPlayers", 256},      {"NPCs", 64},
        {"AllPlayers", 264}, {"AllPayersAndNPCs", 328}, {kCameraGroup, kCameraCategory},
    };
    return groups;
}

LuaPlus::LuaState* TriggerLuaState(const Element& element)
{
    GameComputationsInterface* const computations = element.GetComputations();
    LuaPlus::LuaState* const state = computations ? computations->GetLuaState() : nullptr;
    return state ? state : LUA::GetGlobalState();
}

// The element's kept table, or nil when it has none in that state.
LuaPlus::LuaObject LuaSideOf(const Element* element, LuaPlus::LuaState* state)
{
    // A Lua table is usable only in the state that made it, so a table from another state is
    // replaced by nil instead of being passed across.
    if (element && element->GetLuaObject().GetState() == state && element->GetLuaObject().IsTable())
        return element->GetLuaObject();
    LuaPlus::LuaObject nil;
    nil.AssignNil(state);
    return nil;
}

PHY::Element* BodyOf(Element* element)
{
    auto* const physic = element ? dynamic_cast<PhysicElement*>(element) : nullptr;
    return physic ? physic->GetBody() : nullptr;
}

// Finds the foreign side of a contact. Either geom may be the trigger's own, so both are checked
// against the own actors: for (own, player) and (player, own) alike the player's element comes
// back. Null when both sides are own or missing.
PHY::Element* OtherBody(const PHY::ContactRecord& record, const std::vector<const PHY::Actor*>& own)
{
    for (PHY::Geoms::Geom* geom : {record.GetGeom1(), record.GetGeom2()}) {
        if (!geom)
            continue;
        const PHY::Actor* const actor = geom->GetActor();
        bool mine = false;
        for (const PHY::Actor* candidate : own)
            mine = mine || candidate == actor;
        if (!mine)
            return geom->GetElement();
    }
    return nullptr;
}

} // namespace

void TriggerComponent::OnElementInitialized()
{
    InitializeFromParent();
}

void TriggerComponent::InitializeFromParent()
{
    if (!element)
        return;
    activatedByGroup = element->HasAttribute(kTriggerByGroup);
    const SYS::Symbol by = element->GetSymbolAttribute(kTriggerActivatedBy);
    activatedBy = by == SYS::Symbol() ? std::string() : by.ToString();
}

// Acts only on a change: going from outside to inside runs the entry action once, the way back
// runs the exit action. UpdateActivator must come before IsActivated, which relies on the
// activator and mask it sets.
void TriggerComponent::Compute()
{
    UpdateActivator();
    const bool now = IsActivated();
    if (!inside && now)
        RunEntryAction();
    else if (inside && !now)
        RunExitAction();
    EndCompute();
}

void TriggerComponent::RunEntryAction()
{
    // The flag changes before the call, so a failing script does not make the entry action run
    // again on the next Compute.
    inside = true;
    CallAction(kTriggerOnEntry, "OnEntry_");
}

void TriggerComponent::RunExitAction()
{
    inside = false;
    CallAction(kTriggerOnExit, "OnExit_");
}

void TriggerComponent::CallAction(SYS::Symbol attribute, const char* prefix)
{
    if (!element)
        return;
    const SYS::Symbol action = element->GetSymbolAttribute(attribute);
    if (action == SYS::Symbol())
        return;
    LuaPlus::LuaState* const state = TriggerLuaState(*element);
    if (!state)
        return;
    try {
        const LuaPlus::LuaObject function = state->GetGlobal("CallActionForAttribute");
        if (!function.IsFunction())
            return;
        // The Lua side gets the action name from the attribute, the element's table or nil, and
        // "OnEntry_" or "OnExit_" to tell the two cases apart.
        LuaPlus::LuaFunction<void>{function}(action.ToString(), LuaSideOf(element, state), std::string(prefix));
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

const std::string& PhysicTriggerComponent::GetName() const
{
    static const std::string name = "PhysicTrigger";
    return name;
}

void PhysicTriggerComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("GetLastContactNormal", this, &PhysicTriggerComponent::LuaGetLastContactNormal);
}

int PhysicTriggerComponent::LuaGetLastContactNormal(PhysicTriggerComponent& self, lua_State* L)
{
    LUA::PushVectorTable(L, self.lastContactNormal);
    return 1;
}

Element* PhysicTriggerComponent::FindActivatorElement() const
{
    Level* const level = element ? element->GetLevel() : nullptr;
    return level ? level->FindElement(activatedBy) : nullptr;
}

PHY::Element* PhysicTriggerComponent::OwnBody() const
{
    return BodyOf(element);
}

void PhysicTriggerComponent::InitializeFromParent()
{
    TriggerComponent::InitializeFromParent();
    if (!activatedByGroup) {
        Element* const found = FindActivatorElement();
        // Not final: UpdateActivator looks the element up again at each Compute, so an activator
        // created later still works.
        if (!found) {
            SYS_LOG_WARN(Logger(), "PhysicTrigger", "Activator element (%s) for PhysicTrigger not found in Level",
                         activatedBy.c_str());
            return;
        }
        PHY::Element* const body = BodyOf(found);
        activatorMask = body ? body->GetCategoryBits() : 0u;
        return;
    }
    const auto group = ActivatorGroups().find(activatedBy);
    if (group == ActivatorGroups().end()) {
        SYS_LOG_ERROR(Logger(), "PhysicTrigger", "Undefined group identifier %s ", activatedBy.c_str());
        return;
    }
    activatorMask = group->second;
    if (activatedBy != kCameraGroup)
        return;
    // The camera has no element of its own: one follows it for the triggers.
    if (!FindActivatorElement()) {
        auto* const engine = dynamic_cast<GameEngine*>(GAF::GameEngine::GetCurrent());
        if (LevelEngine* const levels = engine ? engine->GetLevelEngine() : nullptr)
            levels->CreateElement(kCameraDefinition, activatedBy, false);
    }
    // From here on the camera is handled as a single named element: UpdateActivator looks up
    // "ActiveCamera", and a contact must come from its body, not merely from its category.
    activatedByGroup = false;
}

// In single-element mode both pointer and mask are fetched afresh, so an activator that was
// replaced or changed its category is followed. When it is not found the activator stays null, and
// FindActivatingContact then accepts no contact.
void PhysicTriggerComponent::UpdateActivator()
{
    activator = nullptr;
    if (!activatedByGroup) {
        if (Element* const found = FindActivatorElement()) {
            activator = BodyOf(found);
            activatorMask = activator ? activator->GetCategoryBits() : 0u;
        }
    }
    ApplyActivatorMask();
}

void PhysicTriggerComponent::ApplyActivatorMask()
{
    PHY::Element* const body = OwnBody();
    if (!body)
        return;
    body->SetCollideBits(activatorMask);
    if (body->GetCategoryBits() == 0)
        body->SetCategoryBits(kTriggerCategory);
}

void PhysicTriggerComponent::EndCompute()
{
    // The pointer is held for one Compute only, so it is not carried over to a time when the
    // activator may be gone.
    activator = nullptr;
}

bool PhysicTriggerComponent::FindActivatingContact(const PHY::Actor& actor, const std::vector<const PHY::Actor*>& own)
{
    for (const PHY::Geoms::Geom* geom : actor.GetGeoms()) {
        for (const PHY::ContactRecord& record : geom->GetContacts()) {
            // In group mode the first contact is enough, as the selection is left to the collide
            // bits. Otherwise the other side must be exactly the activator's body, since other
            // elements may share its category bits.
            if (!activatedByGroup && (!activator || OtherBody(record, own) != activator))
                continue;
            lastContactNormal = record.GetNormal();
            return true;
        }
    }
    return false;
}

bool PhysicTriggerComponent::IsActivated()
{
    lastContactNormal = SPM::V3d();
    PHY::Element* const body = OwnBody();
    if (!body)
        return false;
    // Only this step's contacts count.
    body->ClearContacts();
    body->CollideWithWorld();
    // A body can have several actors and all of them count as own; otherwise one of them could be
    // taken for the other side of a contact.
    const std::vector<const PHY::Actor*> own(body->GetActors().begin(), body->GetActors().end());
    for (const PHY::Actor* actor : body->GetActors()) {
        if (FindActivatingContact(*actor, own))
            return true;
    }
    return false;
}

DistanceTriggerComponent::DistanceTriggerComponent() : sphereActor(new PHY::Actor) {}

DistanceTriggerComponent::~DistanceTriggerComponent() = default;

const std::string& DistanceTriggerComponent::GetName() const
{
    static const std::string name = "DistanceTrigger";
    return name;
}

void DistanceTriggerComponent::InitializeFromParent()
{
    if (!element)
        return;
    const double distance = element->GetAttribute(kTriggerDistance);
    // Cut to whole units: 2.9 becomes 2. Zero, negative and NaN distances give 0, which also
    // avoids casting a negative double to an unsigned type.
    activationDistance = distance > 0.0 ? static_cast<uint32_t>(distance) : 0u;
    auto* const sphere = new PHY::Geoms::Sphere(float(activationDistance));
    sphere->SetName(element->GetName() + "_SphereForDistanceTrigger");
    sphereActor->AddGeom(sphere);
    for (PHY::Geoms::Geom* geom : sphereActor->GetGeoms())
        geom->SetCategoryBits(kTriggerCategory);
    PhysicTriggerComponent::InitializeFromParent();
    PlaceSphere();
}

void DistanceTriggerComponent::PlaceSphere()
{
    if (!element)
        return;
    const SPM::V3d position = element->GetTransform().GetLocalMatrix().pos;
    for (PHY::Geoms::Geom* geom : sphereActor->GetGeoms())
        geom->SetPosition(position);
}

void DistanceTriggerComponent::OnMatrixChanged(const SPM::Mtx4x3&)
{
    PlaceSphere();
}

void DistanceTriggerComponent::OnPositionChanged(const SPM::V3d&)
{
    PlaceSphere();
}

// The bits go to the sphere instead of the element's body, whose own collision settings stay as
// they are.
void DistanceTriggerComponent::ApplyActivatorMask()
{
    for (PHY::Geoms::Geom* geom : sphereActor->GetGeoms())
        geom->SetCollideBits(activatorMask);
}

bool DistanceTriggerComponent::IsActivated()
{
    sphereActor->ClearContacts();
    sphereActor->CollideWithWorld();
    lastContactNormal = SPM::V3d();
    return FindActivatingContact(*sphereActor, {sphereActor.get()});
}

const std::string& LuaTriggerComponent::GetName() const
{
    static const std::string name = "LuaTrigger";
    return name;
}

void LuaTriggerComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    table.RegisterObjectFunctor("Start", this, &LuaTriggerComponent::LuaStart);
}

int LuaTriggerComponent::LuaStart(LuaTriggerComponent& self, lua_State*)
{
    self.Start();
    return 0;
}

// Runs the entry action directly, without Compute. Left true, inside would make a later Compute
// that finds the trigger inactive run the exit action too.
void LuaTriggerComponent::Start()
{
    RunEntryAction();
    inside = false;
}

// Loads the click script once without running it. If the file or the Lua state is missing, or
// loading fails, scriptLoaded is not set here and OnClick does nothing.
CanClickElementComponent::CanClickElementComponent() : ElementComponent(0)
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!SYS::MultiFileSystem::Instance().Exists(kClickScript)) {
        SYS_LOG_INFO(Logger(), "CanClickElement", "No OnClick.lua defined");
        return;
    }
    if (!state)
        return;
    lua_State* const L = state->GetCState();
    // Puts the stack top back on each way out, after the chunk or the error text has been read
    // from index -1.
    const LuaPlus::LuaStackTopRestore restore(L);
    if (LUA::LoadFile(L, kClickScript) != 0) {
        const char* const text = lua_tostring(L, -1);
        SYS_LOG_ERROR(Logger(), "CanClickElement", "%s", text ? text : "");
        return;
    }
    script = LuaPlus::LuaObject(state, L, -1);
    scriptLoaded = true;
}

const std::string& CanClickElementComponent::GetName() const
{
    static const std::string name = "CanClickElement";
    return name;
}

void CanClickElementComponent::OnClick(Element* clicked)
{
    if (!scriptLoaded)
        return;
    LuaPlus::LuaState* const state = script.GetState();
    LuaPlus::LuaObject globals = state->GetGlobals();
    globals.SetObject("srcElement", LuaSideOf(element, state));
    globals.SetObject("dstElement", LuaSideOf(clicked, state));
    try {
        LuaPlus::LuaFunction<void>{script}();
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
    // Reached after a caught Lua error too, so the two globals do not leak into later scripts or
    // keep the tables alive.
    globals.SetNil("srcElement");
    globals.SetNil("dstElement");
}

} // namespace LSD
