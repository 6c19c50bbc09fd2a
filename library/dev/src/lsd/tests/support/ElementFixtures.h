/*
 * Supplies simple versions of the engine's model, computations, render and element types, so that
 * elements can be built without a running game. FakeModel notes what it is asked to draw or change
 * in public fields, which a test reads afterwards. ElementWorld joins the pieces: its constructor
 * publishes its scene through the shared engine services, and Make gives each element pointers to
 * the world's own members. The world must therefore outlive the elements it makes.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/GameComputations.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/spm/TNode.h"

namespace LSDTest {

// A model whose loading state, nodes and answers a test sets.
class FakeModel : public LSD::AbstractModel
{
public:
    bool HasInstance() const override { return instance; }
    bool IsReady() const override { return ready; }
    // Null even while HasInstance answers true, so these two answers do not depend on each other
    // here.
    MDL::Model* GetInstance() const override { return nullptr; }
    bool IsStillLoading() const override { return !ready; }
    void SetMeshBlending(float) override {}
    void ChangeTextures(SYS::Symbol value) override { textures.push_back(value.ToString()); }
    void ChangeTexture(DPY::AbstractTexture* texture) override { givenTextures.push_back(texture); }
    void ChangeShader(const std::string& value) override { shaders.push_back(value); }
    void SetEffectPlayer(Renderer::EffectPlayer*) override {}
    void SetElement(LSD::Element*) override {}
    using AbstractModel::FindNode;
    // The result points into the nodes map. It stays valid while that entry exists, even when
    // others are added, and an unknown name gives null.
    SPM::TNode* FindNode(SYS::Symbol name) override
    {
        const auto found = nodes.find(name.ToString());
        return found == nodes.end() ? nullptr : &found->second;
    }
    bool UsesKeywordAnimations() const override { return false; }
    bool AddToRenderPass(int32_t pass, uint32_t color) override
    {
        passes.emplace_back(pass, color);
        return true;
    }
    void AddToRenderPassAsSky(int32_t pass, uint32_t) override { skyPasses.push_back(pass); }
    void RenderNow(uint32_t color) override
    {
        drawnNow.push_back(color);
        if (drawLog)
            drawLog->push_back(this);
    }
    void Animate(LSD::AnimationModifier& modifier) override { elapsed.push_back(int32_t(modifier.timeStep)); }
    uint32_t GetAnimCount() const override { return animated ? 1 : 0; }
    float GetAnimDuration() const override { return 0.0f; }
    std::string GetCurrentAnimName() const override { return std::string(); }
    void GetAnimNameList(std::list<std::string>&) const override {}
    // Bounding and collision volume are one and the same pointer, null unless a test sets it, and
    // not owned.
    const CLN::Volume_ABC* GetBoundingVolume() const override { return volume; }
    const CLN::Volume_ABC* GetCollisionVolume() const override { return volume; }
    void SetBoneStretch(SYS::Symbol bone, float factor) override { stretches[bone.ToString()] = factor; }
    MDL::AnimationMixer_ABC* GetMixer() const override { return mixer; }

    bool instance = true;
    bool ready = true;
    bool animated = false;
    std::map<std::string, SPM::TNode> nodes;
    std::vector<std::pair<int32_t, uint32_t>> passes;
    std::vector<int32_t> skyPasses;
    std::vector<int32_t> elapsed;
    std::vector<std::string> textures;
    std::vector<DPY::AbstractTexture*> givenTextures;
    std::vector<std::string> shaders;
    std::map<std::string, float> stretches;
    MDL::AnimationMixer_ABC* mixer = nullptr;
    const CLN::Volume_ABC* volume = nullptr;
    std::vector<uint32_t> drawnNow;
    // Several models can share one list, which then shows the order in which they were drawn;
    // drawnNow only knows its own model's colours. The list belongs to the test.
    std::vector<const FakeModel*>* drawLog = nullptr;
};

class FakeComputations : public LSD::GameComputationsInterface
{
public:
    uint32_t GetGameDeltaTime() override { return delta; }
    void ComputeKeywords(LSD::KeywordSet&, const LSD::AttributeHolder&, bool, const std::vector<std::string>&) override
    {
    }
    LuaPlus::LuaState* GetLuaState() override { return state; }

    // Each frame gets this same step until a test changes it.
    uint32_t delta = 40;
    // The scripts' state, none by default.
    LuaPlus::LuaState* state = nullptr;
};

class FakeRender : public LSD::GameRenderInterface
{
public:
    SPM::CameraNode* GetCurrentCamera() override { return &camera; }
    Camera::CameraDirector* GetCameraDirector() override { return nullptr; }
    std::pair<int32_t, int32_t> GetScreenSize() override { return {800, 600}; }

    SPM::CameraNode camera;
};

class TestSceneGraph : public Renderer::SceneGraph
{
public:
    void OnPartitionChanged() override {}
    void VisitElements(WLD::ElementList&) override {}
};

class TestElement : public LSD::Element
{
public:
    TestElement(LSD::Parameters* parameters, LSD::GameComputationsInterface* computations,
                LSD::GameRenderInterface* render)
        : LSD::Element(parameters, computations, render)
    {
    }
    // Does nothing, so a test that needs the element in a level has to put it there itself.
    void AddToLevel(LSD::Level&) override {}
};

// Engine links a test's elements are built with; the engine seam is set for
// the test's life.
class ElementWorld
{
public:
    // Publishes the address of the scene, which is already built when this body runs.
    ElementWorld() : definition("Crate", "object")
    {
        LSD::GetElementEngineServices() = LSD::ElementEngineServices{&scene, nullptr, 0};
    }
    // Puts back empty links, not those found at the start, so only one world should be alive at a
    // time.
    ~ElementWorld() { LSD::GetElementEngineServices() = LSD::ElementEngineServices{}; }
    // A copy's destructor would clear the shared links while the first world is still in use.
    ElementWorld(const ElementWorld&) = delete;
    ElementWorld& operator=(const ElementWorld&) = delete;

    // The caller owns the returned element and must delete it before the world goes.
    TestElement* Make(const std::string& name = "crate")
    {
        auto* element = new TestElement(&parameters, &computations, &render);
        element->SetElementName(name);
        element->Initialize(definition);
        return element;
    }

    LSD::Parameters parameters;
    FakeComputations computations;
    FakeRender render;
    TestSceneGraph scene;
    LSD::ObjectDef definition;
};

} // namespace LSDTest
