#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/phy/PhysicManager.h"

namespace LSDTest {

// The physics world of a test and the physic elements made in it; the
// elements go before the world does.
class PhysicWorld
{
public:
    PhysicWorld() : manager(PHY::PhysicManager::GetInstance()) { manager->Init(); }
    ~PhysicWorld()
    {
        elements.clear();
        manager->ClearAllCollisions();
        manager->ReleaseWorld();
        PHY::PhysicManager::ReleaseInstance();
    }
    PhysicWorld(const PhysicWorld&) = delete;
    PhysicWorld& operator=(const PhysicWorld&) = delete;

    // An object with the physics, added to the world, then given the model
    // (which it owns).
    LSD::Object* Make(const std::string& name, std::unique_ptr<PHY::ElementDef> physics, LSD::AbstractModel* model)
    {
        definitions.emplace_back(new LSD::ObjectDef(name, "object"));
        definitions.back()->SetPhysicsDef(std::move(physics));
        std::unique_ptr<LSD::Object> element(new LSD::Object(information, &computations, &render));
        element->SetElementName(name);
        element->Initialize(*definitions.back());
        element->AddToPhysicWorld();
        element->SetModel(model);
        elements.push_back(std::move(element));
        return elements.back().get();
    }

    // A box of the given edge lengths centred at the position: ground and
    // walls (category 1, colliding with 2).
    LSD::Object* MakeBox(const std::string& name, const SPM::V3d& position, const SPM::V3d& size)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
        actor->CreateGeom<PHY::Geoms::BoxDef>("box")->Size = size;
        LSD::Object* box = Place(Make(name, std::move(physics), new FakeModel), position);
        box->SetAllGeomsCategoryBits(1);
        box->SetAllGeomsCollideBits(2);
        return box;
    }

    // A triangle mesh of the given corners (three coordinates each) and
    // triangles (three corner indices each), fixed at the position: walls
    // (category 1, colliding with 2).
    LSD::Object* MakeTriMesh(const std::string& name, const SPM::V3d& position, const std::vector<double>& corners,
                             const std::vector<int32_t>& triangles)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::PassiveActorDef>("body");
        auto* mesh = new PHY::Geoms::TriMeshDef;
        mesh->VerticesVector.assign(corners.begin(), corners.end());
        mesh->IndicesVector.assign(triangles.begin(), triangles.end());
        actor->AddGeom("mesh", mesh);
        LSD::Object* wall = Place(Make(name, std::move(physics), new FakeModel), position);
        wall->SetAllGeomsCategoryBits(1);
        wall->SetAllGeomsCollideBits(2);
        return wall;
    }

    // The element and its body at the position.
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

    PHY::PhysicManager* manager;

private:
    TestLoaderInformation information;
    FakeComputations computations;
    FakeRender render;
    std::vector<std::unique_ptr<LSD::EltDef_ABC>> definitions;
    std::vector<std::unique_ptr<LSD::Object>> elements;
};

} // namespace LSDTest
