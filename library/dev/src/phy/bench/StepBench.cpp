// The simulation loop of a level: 500 boxes resting on a plane, 1000 steps of
// collision, contact joints and a quick step. The same scene is driven
// through the physics manager and by raw ODE calls, side by side; the
// manager should cost at most 1.1 times the raw loop. The machine's other
// work moves both figures: the interleaved run alternates blocks of steps
// of the two scenes and reports their ratio.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"
#include "library/dev/src/phy/Space.h"

namespace {

const int kColumns = 25;
const int kRows = 20;
const int kSteps = 1000;
const int kBlock = 50;
const float kSpacing = 3.0f;
const float kStep = 0.0025f;
const int kIterations = 10;
const dReal kGravity = -900.8;

// Boxes see the plane, the plane sees nothing and boxes do not see each other.
const int32_t kBoxCategory = 1;
const int32_t kBoxCollide = 2;
const int32_t kPlaneCategory = 2;

SPM::V3d Cell(int i)
{
    return SPM::V3d(float(i % kColumns) * kSpacing, 0.5f, float(i / kColumns) * kSpacing);
}

// The scene as a level builds it: elements from definitions in the
// manager's space. The manager must have been initialised.
class ManagerScene
{
public:
    explicit ManagerScene(PHY::PhysicManager& manager) : manager(manager)
    {
        box.CreateActor<PHY::ActiveActorDef>("box")->CreateGeom<PHY::Geoms::BoxDef>("shape")->Size = SPM::V3d(1, 1, 1);
        box.SetCategory(kBoxCategory);
        box.SetCollide(kBoxCollide);
        PHY::Geoms::PlaneDef* plane =
            ground.CreateActor<PHY::PassiveActorDef>("ground")->CreateGeom<PHY::Geoms::PlaneDef>("floor");
        plane->Normal = SPM::V3d(0, 1, 0);
        ground.SetCategory(kPlaneCategory);
        elements.emplace_back(ground.CreateElement());
        for (int i = 0; i < kColumns * kRows; ++i) {
            elements.emplace_back(box.CreateElement());
            elements.back()->SetMatrix(SPM::Mtx4x3(Cell(i)));
        }
        for (auto& element : elements)
            element->SetSpace(manager.GetSpace());
    }

    void Steps(int count)
    {
        for (int step = 0; step < count; ++step) {
            manager.CollideWorld();
            manager.Compute();
            manager.ClearAllCollisions();
        }
    }

private:
    PHY::PhysicManager& manager;
    PHY::ElementDef box;
    PHY::ElementDef ground;
    std::vector<std::unique_ptr<PHY::Element>> elements;
};

class RawScene
{
public:
    RawScene() : world(dWorldCreate()), contacts(dJointGroupCreate(0)), space(dSimpleSpaceCreate(nullptr))
    {
        dWorldSetGravity(world, 0, kGravity, 0);
        const dGeomID plane = dCreatePlane(space, 0, 1, 0, 0);
        dGeomSetCategoryBits(plane, kPlaneCategory);
        dGeomSetCollideBits(plane, 0);
        for (int i = 0; i < kColumns * kRows; ++i) {
            const dBodyID body = dBodyCreate(world);
            const dGeomID box = dCreateBox(space, 1, 1, 1);
            dGeomSetBody(box, body);
            const SPM::V3d at = Cell(i);
            dBodySetPosition(body, at.x, at.y, at.z);
            dGeomSetCategoryBits(box, kBoxCategory);
            dGeomSetCollideBits(box, kBoxCollide);
        }
    }
    ~RawScene()
    {
        dSpaceSetCleanup(space, 1);
        dSpaceDestroy(space);
        dJointGroupDestroy(contacts);
        dWorldDestroy(world);
    }

    void Steps(int count)
    {
        for (int step = 0; step < count; ++step) {
            dSpaceCollide(space, this, &NearCallback);
            dWorldSetQuickStepNumIterations(world, kIterations);
            dWorldQuickStep(world, kStep);
            dJointGroupEmpty(contacts);
        }
    }

private:
    static void NearCallback(void* data, dGeomID o1, dGeomID o2)
    {
        const RawScene& scene = *static_cast<const RawScene*>(data);
        const dBodyID b1 = dGeomGetBody(o1);
        const dBodyID b2 = dGeomGetBody(o2);
        if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact))
            return;
        dContact contact[64];
        const int n = dCollide(o1, o2, 64, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            contact[i].surface.mode = dContactSoftERP | dContactSoftCFM;
            contact[i].surface.mu = dInfinity;
            contact[i].surface.soft_erp = 1.0;
            contact[i].surface.soft_cfm = 1.0;
            dJointAttach(dJointCreateContact(scene.world, scene.contacts, &contact[i]), b1, b2);
        }
    }

    dWorldID world;
    dJointGroupID contacts;
    dSpaceID space;
};

// The manager's start and release around a benchmark.
struct Physics
{
    Physics() : manager(PHY::PhysicManager::GetInstance())
    {
        manager->Init();
        manager->SetSolverActive(true);
    }
    ~Physics()
    {
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    PHY::PhysicManager* manager;
};

void ManagerSteps(benchmark::State& state)
{
    Physics physics;
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<ManagerScene>(*physics.manager);
        state.ResumeTiming();
        scene->Steps(kSteps);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

void RawOdeSteps(benchmark::State& state)
{
    Physics physics; // starts ODE as the manager does
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<RawScene>();
        state.ResumeTiming();
        scene->Steps(kSteps);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// Both scenes in blocks of steps, one after the other; the reported time is
// the manager's, the counter its ratio to the raw loop.
void InterleavedSteps(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Physics physics;
    double managerSeconds = 0.0;
    double rawSeconds = 0.0;
    for (auto _ : state) {
        ManagerScene managed(*physics.manager);
        RawScene raw;
        double managerRun = 0.0;
        for (int done = 0; done < kSteps; done += kBlock) {
            const auto start = Clock::now();
            managed.Steps(kBlock);
            const auto middle = Clock::now();
            raw.Steps(kBlock);
            const auto end = Clock::now();
            managerRun += std::chrono::duration<double>(middle - start).count();
            rawSeconds += std::chrono::duration<double>(end - middle).count();
        }
        managerSeconds += managerRun;
        state.SetIterationTime(managerRun);
    }
    state.counters["manager/raw"] = rawSeconds > 0.0 ? managerSeconds / rawSeconds : 0.0;
    state.counters["ratio"] = state.counters["manager/raw"];
    state.counters["max_ratio"] = 1.1;
    state.SetLabel("raw ODE, same scene");
}

} // namespace

BENCHMARK(ManagerSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawOdeSteps)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(InterleavedSteps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
