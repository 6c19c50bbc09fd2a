#pragma once

#include <cstdarg>
#include <cstdint>
#include <vector>

#include <ode/ode.h>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/phy/ContactStore.h"
#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaState;
}

namespace PHY {

namespace Geoms {
class Geom;
}
class Space;

// ODE's message hook (DEBUG) and its error and debug hook (ERROR); ODE ends
// the process after an error or debug report returns.
void message_function(int errnum, const char* format, va_list args);
void error_function(int errnum, const char* format, va_list args);
// Logs as the error hook does, for the checks made in place of ODE's own.
void ReportOdeError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The ODE world; creating it installs the message hooks.
class World
{
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    dWorldID GetOdeWorld() const { return world; }
    void QuickStep(int iterations, float stepLength);

private:
    dWorldID world;
};

class PhysicManager;

// Where the contact joints of a step are made.
class ContactGroup
{
public:
    explicit ContactGroup(World* world, const PhysicManager* manager = nullptr) : world(world), manager(manager) {}

    // The manager whose solver flag decides on joints (read by the pair
    // tests, which should not take the singleton's lock for it).
    const PhysicManager* GetManager() const { return manager; }
    // Null once the world is released: no joints are made then.
    World* GetWorld() const { return world; }
    void SetWorld(World* value) { world = value; }
    Joints::JointGroup& GetJointGroup() { return group; }
    void Empty() { group.Empty(); }

private:
    World* world;
    const PhysicManager* manager;
    Joints::JointGroup group;
};

// The one physics service: world, space of all geoms, contact group and the
// list of every live geom.
class PhysicManager : public SYS::Singleton<PhysicManager>, public virtual LuaPlus::Bound
{
public:
    ~PhysicManager() override;

    void Init();
    void ReleaseWorld();
    void CreateSpace();
    void UseQuadTreeSpace(const SPM::V3d& centre, const SPM::V3d& extents);

    void Compute();
    void ClearAllCollisions();
    void CollideWorld();
    void CollideGeomWithWorld(Geoms::Geom* geom);

    void SetGravity(float x, float y, float z);
    void SetERP(float erp);
    void SetCFM(float cfm);
    void SetStepInSeconds(float seconds) { stepLength = seconds; }
    void DecTimeStep() { stepLength /= 1.2f; }
    void IncTimeStep() { stepLength *= 1.2f; }
    void SetSolverActive(bool active) { solverActive = active; }
    // The contact detection dump (process-wide, off at start).
    void SetDumpActive(bool active);

    // Kept sorted by address; a geom is never listed twice.
    void AddGeom(Geoms::Geom* geom);
    void RemoveGeom(Geoms::Geom* geom);
    // Of all geoms only the triangle meshes do work before a step, and only
    // geoms that recorded contacts have any to clear: the step and the
    // clearing visit these instead of every geom, which would cost a cache
    // miss a geom in large levels.
    void AddPreStepGeom(Geoms::Geom* geom);
    void RemovePreStepGeom(Geoms::Geom* geom);
    void NoteContacts(Geoms::Geom* geom) { geomsWithContacts.push_back(geom); }
    // Where the pair tests record the contacts of the geoms until they are
    // read or cleared.
    ContactStore& GetContactStore() { return contactStore; }

    // Publishes the global table "PHY" unless it exists.
    void RegisterLua(LuaPlus::LuaState* state);

    World* GetWorld() const { return world; }
    Space* GetSpace() const { return space; }
    ContactGroup* GetContactGroup() const { return contactGroup; }
    const std::vector<Geoms::Geom*>& GetGeoms() const { return geoms; }
    float GetStepLength() const { return stepLength; }
    int32_t GetIterations() const { return iterations; }
    void SetIterations(int32_t value) { iterations = value; }
    bool IsSolverActive() const { return solverActive; }

    static const float kDefaultGravityY;

private:
    friend class SYS::Singleton<PhysicManager>;
    PhysicManager() = default;

    // The script's render switch: nothing to switch.
    void SwitchRender() {}
    // Empties the old space of every geom and deletes it.
    void DropSpace();

    World* world = nullptr;
    Space* space = nullptr;
    ContactGroup* contactGroup = nullptr;
    std::vector<Geoms::Geom*> geoms;
    std::vector<Geoms::Geom*> preStepGeoms;
    std::vector<Geoms::Geom*> geomsWithContacts;
    ContactStore contactStore;
    float stepLength = 0.0025f;
    int32_t iterations = 10;
    bool solverActive = false;
    bool odeStarted = false;
};

} // namespace PHY
