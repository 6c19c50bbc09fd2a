#pragma once

// What the fuzz targets do with a definition they could read: build its
// element in the manager's space, place it, and run a few steps of
// collisions and the solver, as a level would.

#include <memory>

#include "library/dev/src/dpy/BatchRenderer.h"
#include "library/dev/src/phy/Actor.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/phy/Geom.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/PhysicManager.h"

namespace PHYFUZZ {

inline PHY::PhysicManager& StartPhysics()
{
    PHY::PhysicManager* const manager = PHY::PhysicManager::GetInstance();
    manager->Init();
    manager->SetSolverActive(true);
    DPY::BatchRenderer* const renderer = DPY::BatchRenderer::GetInstance();
    for (int flag = 0; flag < DPY::BatchRenderer::kNumDebugFlags; ++flag)
        renderer->SetDebugFlag(flag, true);
    return *manager;
}

inline void Exercise(PHY::PhysicManager& manager, const PHY::ElementDef& definition)
{
    std::unique_ptr<PHY::Element> first(definition.CreateElement());
    std::unique_ptr<PHY::Element> second(definition.CreateElement());
    first->SetSpace(manager.GetSpace());
    second->SetSpace(manager.GetSpace());
    first->SetCategoryBits(~0u);
    first->SetCollideBits(~0u);
    second->SetCategoryBits(~0u);
    second->SetCollideBits(~0u);
    first->SetMatrix(SPM::Mtx4x3(SPM::Mtx3::RotY(30.0f) * 2.0f, SPM::V3d(0.0f, 0.5f, 0.0f)));
    second->SetPosition(SPM::V3d(0.25f, 0.0f, 0.0f));
    for (int step = 0; step < 3; ++step) {
        manager.CollideWorld();
        if (step == 2)
            for (const PHY::Actor* actor : first->GetActors())
                for (PHY::Geoms::Geom* geom : actor->GetGeoms())
                    geom->DebugDraw();
        manager.Compute();
        manager.ClearAllCollisions();
    }
    first->UpdateMatrixFromRootActor();
    first->SetLinearVelocity(first->GetLinearVelocity());
    first->SetActorsFlag(false);
    DPY::BatchRenderer::PeekInstance()->ClearRecorded();
}

} // namespace PHYFUZZ
