/*
 * Owns the ODE world, the space and the contact group, and drives a physics step. Init must run
 * first: it starts ODE and builds the three in the order they depend on each other. CollideWorld
 * then fills the contact group with joints while the solver is active, Compute integrates the
 * world with them, and ClearAllCollisions empties the group for the next round. ReleaseWorld drops
 * world and space but keeps the group, so that Init can build again. Numbers that ODE would not
 * survive are logged and refused here.
 */
#include "library/dev/src/phy/PhysicManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/phy/Space.h"
#include "library/dev/src/sys/Log.h"

namespace PHY {

namespace {

// The script table, so that it can lose "__object" when the manager goes.
std::unique_ptr<LuaPlus::LuaObject>& ScriptTable()
{
    static std::unique_ptr<LuaPlus::LuaObject> table;
    return table;
}

} // namespace

const float PhysicManager::kDefaultGravityY = -900.8f;

// Both hooks share the one location of ODE's messages.
#define PHY_LOG_ODE_MESSAGE(level, format, args)                      \
    do {                                                              \
        char text[4096];                                              \
        std::vsnprintf(text, sizeof text, format ? format : "", args); \
        SYS_LOG_##level(logger, "MWorld", "%s", text);                \
    } while (0)

void message_function(int /*errnum*/, const char* format, va_list args)
{
    PHY_LOG_ODE_MESSAGE(DEBUG, format, args);
}

void error_function(int /*errnum*/, const char* format, va_list args)
{
    PHY_LOG_ODE_MESSAGE(ERROR, format, args);
}

// Calls the hook directly and not through ODE, so control comes back to the caller, which must
// itself skip the ODE call it was checking for.
void ReportOdeError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    error_function(0, format, args);
    va_end(args);
}

World::World()
{
    // The hooks go in before the world is created, so that messages raised by the creation already
    // reach the log.
    dSetMessageHandler(&message_function);
    dSetErrorHandler(&error_function);
    dSetDebugHandler(&error_function);
    world = dWorldCreate();
}

World::~World()
{
    dWorldDestroy(world);
}

void World::QuickStep(int iterations, float stepLength)
{
    dWorldSetQuickStepNumIterations(world, iterations);
    dWorldQuickStep(world, stepLength);
}

PhysicManager::~PhysicManager()
{
    if (ScriptTable()) {
        // The global table can outlive the manager in the Lua state. Clearing "__object" takes
        // away its link to an object that is about to vanish.
        if (ScriptTable()->IsTable())
            ScriptTable()->SetNil("__object");
        ScriptTable().reset();
    }
    // The group goes first because its joints live in the world, and dCloseODE comes last because
    // ODE objects cannot be destroyed after it. It is called only if Init has started ODE.
    delete contactGroup;
    contactGroup = nullptr;
    delete space;
    space = nullptr;
    delete world;
    world = nullptr;
    if (odeStarted)
        dCloseODE();
}

void PhysicManager::Init()
{
    // ODE must be initialised, with its data allocated for this thread, before any other call to
    // it. A missing configuration token is logged below but does not stop the start.
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    odeStarted = true;
    SYS_LOG_INFO(logger, "PhysicManager", "ODE configuration: %s", dGetConfiguration());
    for (const char* token : {"ODE_double_precision", "ODE_EXT_trimesh"})
        if (!dCheckConfiguration(token))
            SYS_LOG_ERROR(logger, "PhysicManager", "ODE is built without %s", token);

    // The pointer is overwritten, so a second Init expects ReleaseWorld to have run. The world
    // comes before the group that stores it, the group before the space that is given it, and
    // gravity last, since SetGravity does nothing without a world.
    world = new World;
    // A group left from a released world is empty: it would only leak.
    delete contactGroup;
    contactGroup = new ContactGroup(world, this);
    geoms.clear();
    CreateSpace();
    SetGravity(0.0f, kDefaultGravityY, 0.0f);
}

void PhysicManager::ReleaseWorld()
{
    // The joints must go while their world still exists. With its world set to null the surviving
    // group makes no more joints, though pair tests may still use it.
    if (contactGroup) {
        contactGroup->Empty();
        contactGroup->SetWorld(nullptr);
    }
    for (Geoms::Geom* geom : geoms)
        geom->ClearContacts();
    for (Geoms::Geom* geom : geomsWithContacts)
        geom->ClearNotedContacts();
    geomsWithContacts.clear();
    contactStore.Clear();
    delete world;
    world = nullptr;
    delete space;
    space = nullptr;
}

void PhysicManager::DropSpace()
{
    if (!space)
        return;
    // Geoms leave the space before it is deleted, so that none is left listed in a space that no
    // longer exists.
    for (Geoms::Geom* geom : geoms)
        geom->RemoveFromSpace(space);
    delete space;
    space = nullptr;
}

void PhysicManager::CreateSpace()
{
    // The new space starts empty: unlike UseQuadTreeSpace, this does not put the listed geoms into
    // it.
    DropSpace();
    space = new Space;
    space->SetContactGroup(contactGroup);
}

void PhysicManager::UseQuadTreeSpace(const SPM::V3d& centre, const SPM::V3d& extents)
{
    // ODE ends the process on a box it cannot split.
    if (!centre.IsFinite() || !extents.IsFinite() || extents.x < 0.0f || extents.y < 0.0f || extents.z < 0.0f) {
        SYS_LOG_ERROR(logger, "PhysicManager", "Quadtree space of extents (%g, %g, %g): the space is kept",
                      double(extents.x), double(extents.y), double(extents.z));
        return;
    }
    // The arguments are checked before this point, so a refused call leaves the old space whole.
    // Extents of (100, 0, 100) pass, while (100, -1, 100) or a NaN do not.
    DropSpace();
    space = new QuadTreeSpace(centre, extents);
    space->SetContactGroup(contactGroup);
    for (Geoms::Geom* geom : geoms)
        geom->AddToSpace(space);
    // Brings the bounds of the geoms just added up to date now instead of during the first
    // collision pass.
    space->Clean();
}

void PhysicManager::Compute()
{
    // Runs even when the solver is off or there is no world; the tests below stop only the
    // integration.
    for (Geoms::Geom* geom : preStepGeoms)
        geom->PreStep();
    if (!solverActive || !world)
        return;
    // ODE ends the process on a step that is not positive; scripts set it.
    if (!(stepLength > 0.0f) || !std::isfinite(stepLength)) {
        SYS_LOG_ERROR(logger, "PhysicManager", "Step of %g seconds: the world is not integrated", double(stepLength));
        return;
    }
    world->QuickStep(iterations, stepLength);
}

void PhysicManager::ClearAllCollisions()
{
    // Contact joints stay in the group until it is emptied. Without this call between two rounds,
    // the next step would solve the old contacts along with the new ones.
    if (contactGroup)
        contactGroup->Empty();
    for (Geoms::Geom* geom : geomsWithContacts)
        geom->ClearNotedContacts();
    geomsWithContacts.clear();
    // Ends the pending contacts of every geom at once.
    contactStore.Clear();
}

void PhysicManager::CollideWorld()
{
    if (space)
        space->Collide();
}

void PhysicManager::CollideGeomWithWorld(Geoms::Geom* geom)
{
    if (space && geom)
        space->CollideGeom(geom);
}

namespace {

// Undefined world parameters would reach every body: they are refused.
bool Defined(const char* what, float value)
{
    if (std::isfinite(value))
        return true;
    SYS_LOG_ERROR(logger, "PhysicManager", "%s %g ignored", what, double(value));
    return false;
}

} // namespace

void PhysicManager::SetGravity(float x, float y, float z)
{
    // One bad component refuses the whole vector, so gravity is never half changed. The tests stop
    // at the first failure: for (NaN, 0, infinity) only the NaN is logged.
    if (world && Defined("Gravity", x) && Defined("Gravity", y) && Defined("Gravity", z))
        dWorldSetGravity(world->GetOdeWorld(), x, y, z);
}

void PhysicManager::SetERP(float erp)
{
    if (world && Defined("ERP", erp))
        dWorldSetERP(world->GetOdeWorld(), erp);
}

void PhysicManager::SetCFM(float cfm)
{
    if (world && Defined("CFM", cfm))
        dWorldSetCFM(world->GetOdeWorld(), cfm);
}

void PhysicManager::AddGeom(Geoms::Geom* geom)
{
    // Binary search in the sorted list: with geoms at 16 and 48, one at 32 goes in between, and
    // adding 48 again changes nothing.
    const auto at = std::lower_bound(geoms.begin(), geoms.end(), geom);
    if (at == geoms.end() || *at != geom)
        geoms.insert(at, geom);
}

void PhysicManager::RemoveGeom(Geoms::Geom* geom)
{
    const auto at = std::lower_bound(geoms.begin(), geoms.end(), geom);
    if (at != geoms.end() && *at == geom)
        geoms.erase(at);
    // This list is in the order of noting, not sorted, hence the linear search. A geom must leave
    // all three lists before it dies, or a later step or clearing would call through a dead
    // pointer.
    const auto noted = std::find(geomsWithContacts.begin(), geomsWithContacts.end(), geom);
    if (noted != geomsWithContacts.end())
        geomsWithContacts.erase(noted);
    RemovePreStepGeom(geom);
}

void PhysicManager::AddPreStepGeom(Geoms::Geom* geom)
{
    const auto at = std::lower_bound(preStepGeoms.begin(), preStepGeoms.end(), geom);
    if (at == preStepGeoms.end() || *at != geom)
        preStepGeoms.insert(at, geom);
}

void PhysicManager::RemovePreStepGeom(Geoms::Geom* geom)
{
    const auto at = std::lower_bound(preStepGeoms.begin(), preStepGeoms.end(), geom);
    if (at != preStepGeoms.end() && *at == geom)
        preStepGeoms.erase(at);
}

void PhysicManager::SetDumpActive(bool active)
{
    Space::SetDumpActive(active);
}

void PhysicManager::RegisterLua(LuaPlus::LuaState* state)
{
    // An existing global "PHY" of any kind is left alone, so a second call does nothing.
    if (!state || !state->GetGlobal("PHY").IsNil())
        return;
    LuaPlus::LuaObject table = state->GetGlobals().CreateTable("PHY");
    LuaPlus::BindObject(table, this);
    PhysicManager* const self = this;
    table.RegisterObjectDirect("SwitchRender", self, &PhysicManager::SwitchRender);
    table.RegisterObjectDirect("DecTimeStep", self, &PhysicManager::DecTimeStep);
    table.RegisterObjectDirect("IncTimeStep", self, &PhysicManager::IncTimeStep);
    table.RegisterObjectDirect("SetGravity", self, &PhysicManager::SetGravity);
    table.RegisterObjectDirect("SetStepInSeconds", self, &PhysicManager::SetStepInSeconds);
    table.RegisterObjectDirect("Compute", self, &PhysicManager::Compute);
    table.RegisterObjectDirect("ClearAllCollisions", self, &PhysicManager::ClearAllCollisions);
    table.RegisterObjectDirect("CollideWorld", self, &PhysicManager::CollideWorld);
    table.RegisterObjectDirect("SetSolverActive", self, &PhysicManager::SetSolverActive);
    table.RegisterObjectDirect("SetCFM", self, &PhysicManager::SetCFM);
    table.RegisterObjectDirect("SetERP", self, &PhysicManager::SetERP);
    table.RegisterObjectDirect("SetDumpActive", self, &PhysicManager::SetDumpActive);
    // Kept for the destructor, which needs the table to unlink the manager from it.
    ScriptTable() = std::make_unique<LuaPlus::LuaObject>(table);
}

} // namespace PHY
