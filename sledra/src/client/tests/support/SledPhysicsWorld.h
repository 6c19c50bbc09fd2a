#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lsd/EltDef.h"
#include "lsd/PhysicElement.h"
#include "lsd/tests/support/ElementFixtures.h"
#include "lsd/tests/support/TestLoaderInformation.h"
#include "phy/ActorDef.h"
#include "phy/ElementDef.h"
#include "phy/GeomDef.h"
#include "phy/PhysicManager.h"
#include "spm/V3d.h"

namespace SledraTest {

// A physics world of boxes and one sled element whose definition has the
// sled's four rays, as a ".phy" file would give them (centimetres).
class SledPhysicsWorld
{
public:
    SledPhysicsWorld() : manager(PHY::PhysicManager::GetInstance()) { manager->Init(); }
    ~SledPhysicsWorld()
    {
        elements.clear();
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    SledPhysicsWorld(const SledPhysicsWorld&) = delete;
    SledPhysicsWorld& operator=(const SledPhysicsWorld&) = delete;

    // Rays 200 cm down at z -50 (back) and +50 (front), 300 cm to +x (left)
    // and -x (right), from the body's origin.
    LSD::Object* MakeSled(const SPM::V3d& position)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("Body");
        AddRay(*actor, "Body_Ray_Track_Back", SPM::V3d(0, 0, -50), SPM::V3d(0, -1, 0), 200.0f);
        AddRay(*actor, "Body_Ray_Track", SPM::V3d(0, 0, 50), SPM::V3d(0, -1, 0), 200.0f);
        AddRay(*actor, "Body_Ray_Border_Left", SPM::V3d(), SPM::V3d(1, 0, 0), 300.0f);
        AddRay(*actor, "Body_Ray_Border_Right", SPM::V3d(), SPM::V3d(-1, 0, 0), 300.0f);
        LSD::Object* sled = Make("Sled", std::move(physics), position);
        sled->SetAllGeomsCategoryBits(2);
        sled->SetAllGeomsCollideBits(1);
        return sled;
    }

    // A box of the given edge lengths centred at the position.
    LSD::Object* MakeBox(const std::string& name, const SPM::V3d& position, const SPM::V3d& size)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
        actor->CreateGeom<PHY::Geoms::BoxDef>("box")->Size = size;
        LSD::Object* box = Make(name, std::move(physics), position);
        box->SetAllGeomsCategoryBits(1);
        box->SetAllGeomsCollideBits(2);
        return box;
    }

    PHY::PhysicManager* manager;

private:
    // A ray in a transform that holds it on the body: its origin and
    // direction are then the body's own, as a ".phy" file gives them.
    static void AddRay(PHY::ActorDef& actor, const std::string& name, const SPM::V3d& origin,
                       const SPM::V3d& direction, float length)
    {
        auto* ray = new PHY::Geoms::RayDef;
        ray->Origin = origin;
        ray->Direction = direction;
        ray->Length = length;
        ray->name = name;
        auto* transform = new PHY::Geoms::TransformDef;
        transform->SetGeomDefTransformed(ray);
        actor.AddGeom(name + "_Place", transform);
    }

    LSD::Object* Make(const std::string& name, std::unique_ptr<PHY::ElementDef> physics, const SPM::V3d& position)
    {
        definitions.emplace_back(new LSD::ObjectDef(name, "object"));
        definitions.back()->SetPhysicsDef(std::move(physics));
        std::unique_ptr<LSD::Object> element(new LSD::Object(information, &computations, &render));
        element->SetElementName(name);
        element->Initialize(*definitions.back());
        element->AddToPhysicWorld();
        element->SetModel(new LSDTest::FakeModel);
        element->SetPos(position);
        element->UpdateModelToPhysic();
        elements.push_back(std::move(element));
        return elements.back().get();
    }

    LSDTest::TestLoaderInformation information;
    LSDTest::FakeComputations computations;
    LSDTest::FakeRender render;
    std::vector<std::unique_ptr<LSD::EltDef_ABC>> definitions;
    std::vector<std::unique_ptr<LSD::Object>> elements;
};

} // namespace SledraTest
