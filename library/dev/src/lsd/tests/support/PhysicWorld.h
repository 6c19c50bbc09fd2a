#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lsd/AbstractModel.h"
#include "lsd/EltDef.h"
#include "lsd/PhysicElement.h"
#include "lsd/tests/support/ElementFixtures.h"
#include "lsd/tests/support/TestLoaderInformation.h"
#include "phy/ElementDef.h"
#include "phy/PhysicManager.h"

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

    PHY::PhysicManager* manager;

private:
    TestLoaderInformation information;
    FakeComputations computations;
    FakeRender render;
    std::vector<std::unique_ptr<LSD::EltDef_ABC>> definitions;
    std::vector<std::unique_ptr<LSD::Object>> elements;
};

} // namespace LSDTest
