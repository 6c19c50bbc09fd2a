#pragma once

#include <memory>
#include <string>

#include "lsd/PhysicElement.h"
#include "lsd/tests/support/ElementFixtures.h"
#include "lsd/tests/support/PhysicWorld.h"
#include "phy/ActorDef.h"
#include "phy/ElementDef.h"
#include "phy/GeomDef.h"
#include "spm/V3d.h"

namespace SledraTest {

// A physics world of boxes and one sled element whose definition has the
// sled's four rays, as a ".phy" file would give them (centimetres).
class SledPhysicsWorld : public LSDTest::PhysicWorld
{
public:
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
        LSD::Object* sled = Place(Make("Sled", std::move(physics), new LSDTest::FakeModel), position);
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
        LSD::Object* box = Place(Make(name, std::move(physics), new LSDTest::FakeModel), position);
        box->SetAllGeomsCategoryBits(1);
        box->SetAllGeomsCollideBits(2);
        return box;
    }

private:
    static LSD::Object* Place(LSD::Object* element, const SPM::V3d& position)
    {
        element->SetPos(position);
        element->UpdateModelToPhysic();
        return element;
    }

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
};

} // namespace SledraTest
