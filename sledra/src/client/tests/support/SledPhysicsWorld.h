#pragma once

#include <memory>
#include <string>

#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/PhysicWorld.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/spm/V3d.h"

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
};

} // namespace SledraTest
