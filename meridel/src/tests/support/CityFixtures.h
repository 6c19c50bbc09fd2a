#pragma once

#include <map>
#include <memory>
#include <string>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace MeridelTest {

// A loaded model whose hot points a test places.
class HotPointModel : public LSD::AbstractModel
{
public:
    // The model claims to be loaded and ready while GetInstance returns null, so code under test
    // passes its loading checks but must not reach for a real mesh.
    bool HasInstance() const override { return true; }
    bool IsReady() const override { return true; }
    MDL::Model* GetInstance() const override { return nullptr; }
    bool IsStillLoading() const override { return false; }
    void SetMeshBlending(float) override {}
    void ChangeTextures(SYS::Symbol) override {}
    void ChangeShader(const std::string&) override {}
    void SetEffectPlayer(Renderer::EffectPlayer*) override {}
    void SetElement(LSD::Element*) override {}
    using AbstractModel::FindNode;
    // The base class's other FindNode overloads are brought in above because this override would
    // hide them. An unknown name gives null; a found node still belongs to the map.
    SPM::TNode* FindNode(SYS::Symbol name) override
    {
        const auto found = nodes.find(name.ToString());
        return found == nodes.end() ? nullptr : &found->second;
    }
    bool UsesKeywordAnimations() const override { return false; }
    bool AddToRenderPass(int32_t, uint32_t) override { return true; }
    void AddToRenderPassAsSky(int32_t, uint32_t) override {}
    void RenderNow(uint32_t) override {}
    void Animate(LSD::AnimationModifier&) override {}
    uint32_t GetAnimCount() const override { return 0; }
    float GetAnimDuration() const override { return 0.0f; }
    std::string GetCurrentAnimName() const override { return std::string(); }
    void GetAnimNameList(std::list<std::string>&) const override {}
    const CLN::Volume_ABC* GetBoundingVolume() const override { return nullptr; }
    const CLN::Volume_ABC* GetCollisionVolume() const override { return nullptr; }
    MDL::AnimationMixer_ABC* GetMixer() const override { return nullptr; }

    void PlaceHotPoint(const std::string& name, const SPM::V3d& position)
    {
        // The first use of a name creates its node and later uses move the same one, so a test can
        // shift a hot point after code has already fetched it.
        nodes[name].SetLocalMatrix(SPM::Mtx4x3(SPM::Mtx3::Identity(), position));
    }

    // Map entries keep their address when others are added, which keeps the pointers given out by
    // FindNode valid.
    std::map<std::string, SPM::TNode> nodes;
};

// The element test doubles are the level engine's own.
using CityComputations = LSDTest::FakeComputations;
using CityRender = LSDTest::FakeRender;
using CitySceneGraph = LSDTest::TestSceneGraph;
using CityElement = LSDTest::TestElement;

// Elements without physics a test places by hand; the engine seam is set for
// the world's life.
class CityWorld
{
public:
    CityWorld() : definition("Avatar", "object")
    {
        // The services are global and hold the address of this world's scene. A second world alive
        // at the same time would take them over and clear them when it ends.
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    }
    ~CityWorld() { LSD::GetElementEngineServices() = LSD::ElementEngineServices{}; }
    CityWorld(const CityWorld&) = delete;
    CityWorld& operator=(const CityWorld&) = delete;

    std::unique_ptr<CityElement> Make(const std::string& name = "avatar")
    {
        // The element receives pointers to the world's members, so the caller must release it
        // before the world is destroyed.
        std::unique_ptr<CityElement> element(new CityElement(&parameters, &computations, &render));
        element->SetElementName(name);
        element->Initialize(definition);
        return element;
    }

    LSD::Parameters parameters;
    CityComputations computations;
    CityRender render;
    CitySceneGraph scene;
    LSD::ObjectDef definition;
};

// The caller owns the document and must check for null before using it. The XML parser has to be
// initialised first, which the test environment does before any test runs.
inline std::unique_ptr<XML::Document> ParseXml(const std::string& text)
{
    return std::unique_ptr<XML::Document>(XML::LoadXmlBuffer(text.data(), text.size()));
}

// A Lua state with the standard libraries, closed with the fixture.
struct LuaFixture
{
    LuaFixture() : state(LuaPlus::LuaState::Create(true)) {}
    ~LuaFixture() { LuaPlus::LuaState::Destroy(state); }
    // A copy would destroy the same Lua state twice.
    LuaFixture(const LuaFixture&) = delete;
    LuaFixture& operator=(const LuaFixture&) = delete;

    // Evaluates one expression, for example "{1, 2, 3}", and returns its value. The expression
    // must be valid Lua, because the call is not protected; Run is the one for scripts that may
    // fail.
    LuaPlus::LuaObject Table(const std::string& expression)
    {
        const std::string chunk = "return " + expression;
        luaL_loadstring(state->GetCState(), chunk.c_str());
        lua_call(state->GetCState(), 0, 1);
        // The value is taken from the top of the stack before the pop, which then leaves the stack
        // as it was.
        LuaPlus::LuaObject value(state, -1);
        lua_pop(state->GetCState(), 1);
        return value;
    }
    // False with the error text kept when the chunk fails.
    bool Run(const std::string& chunk)
    {
        lua_State* const L = state->GetCState();
        // A chunk that does not compile skips the call. In both failing cases exactly one error
        // value lies on the stack.
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // The text is copied before the pop, since Lua may collect the string once it has left
            // the stack.
            lastError = lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        return true;
    }
    // A global that was never set comes back as nil, not as an error.
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobals()[name]; }

    LuaPlus::LuaState* state;
    // Holds the last failure; a later successful Run does not clear it.
    std::string lastError;
};

} // namespace MeridelTest

#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lsd/tests/support/PhysicWorld.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"

namespace MeridelTest {

// The physics world of a test: the collider element the city cameras use
// and spherical obstacles.
class PhysicsWorld : public LSDTest::PhysicWorld
{
public:
    // The actor "camera_collider" with the ray "camera_ray" and the sphere
    // "camera_sphere" of the given radius.
    LSD::Object* MakeCollider(float sphereRadius, bool withRay = true)
    {
        // The actor is filled through a plain pointer, so all its geoms must be added before the
        // definition is moved into Make below.
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("camera_collider");
        // Leaving out the ray lets a test see how code copes with a collider that has only the
        // sphere.
        if (withRay) {
            auto* ray = new PHY::Geoms::RayDef;
            ray->Length = 1.0f;
            actor->AddGeom("camera_ray", ray);
        }
        actor->CreateGeom<PHY::Geoms::SphereDef>("camera_sphere")->Radius = sphereRadius;
        LSD::Object* element = Make("CameraCollider_LUA", std::move(physics), new HotPointModel);
        // The bits mirror those of the obstacles: a collider is in category 2 and meets 1, an
        // obstacle is in 1 and meets 2. Two colliders, or two obstacles, therefore ignore each
        // other.
        element->SetAllGeomsCategoryBits(2);
        element->SetAllGeomsCollideBits(1);
        return element;
    }

    LSD::Object* MakeObstacle(const std::string& name, const SPM::V3d& position, float radius)
    {
        auto physics = std::make_unique<PHY::ElementDef>();
        PHY::ActorDef* actor = physics->CreateActor<PHY::ActiveActorDef>("body");
        actor->CreateGeom<PHY::Geoms::SphereDef>("ball")->Radius = radius;
        LSD::Object* element = Make(name, std::move(physics), new HotPointModel);
        element->SetPos(position);
        // Comes after SetPos so that the physics side is updated from the new position and not
        // from the one the element was made with.
        element->UpdateModelToPhysic();
        element->SetAllGeomsCategoryBits(1);
        element->SetAllGeomsCollideBits(2);
        return element;
    }
};

} // namespace MeridelTest
