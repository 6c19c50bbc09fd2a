#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <boost/signals2/trackable.hpp>

#include "library/dev/src/lsd/AbstractModel.h"

namespace LSD {

class ModelDef;
class Parameters;

// Hands a model to the render engine of the element engine's services:
// into the list of the pass, or into the separately depth-ranged (sky) list.
void HandToRenderEngine(MDL::Model* model, int32_t pass, uint32_t color, bool asSky);
// Before the model is freed: the render lists may still hold it for the frame.
void WithdrawFromRenderEngine(const MDL::Model* model);

// The kinds that animate one main model: the element's clock and the clip
// its keywords choose through the definition's alternative map.
class AnimatedModel : public AbstractModel
{
public:
    explicit AnimatedModel(Parameters* parameters) : parameters(parameters) {}

    void RecordAnimTime(float time) override { localClock = time; }
    using AbstractModel::FindNode;
    SPM::TNode* FindNode(SYS::Symbol name) override;
    void Animate(AnimationModifier& modifier) override;

    float GetLocalClock() const { return localClock; }
    SYS::Symbol GetCurrentAnimation() const { return currentAnimation; }

protected:
    Parameters* GetParameters() const { return parameters; }

private:
    SYS::Symbol ChooseClip(const KeywordSetHolder* keywords) const;

    Parameters* parameters;
    float localClock = 0.0f;
    SYS::Symbol currentAnimation = SYS::Symbol::FromCString("");
};

// One model of the model manager. The main model is owned and never changes.
class Model : public AnimatedModel, public boost::signals2::trackable
{
public:
    Model(ModelDef* definition, Parameters* parameters, MDL::Model* main);
    ~Model() override;

    void DebugDraw() override;
    bool HasInstance() const override { return main != nullptr; }
    bool IsReady() const override;
    MDL::Model* GetInstance() const override { return main; }
    bool SetParentUniqueId(const std::string& elementName, int32_t id) override;
    bool IsStillLoading() const override;
    void SetMeshBlending(float value) override;
    void ChangeTextures(SYS::Symbol textures) override;
    void ChangeTexture(DPY::AbstractTexture* texture) override;
    void ChangeShader(const std::string& shader) override;
    // First wins: a hook bound before keeps its player or element.
    void SetEffectPlayer(Renderer::EffectPlayer* player) override;
    void SetElement(Element* element) override;
    // Always true.
    bool AddToRenderPass(int32_t pass, uint32_t color) override;
    void AddToRenderPassAsSky(int32_t pass, uint32_t color) override;
    const CLN::Volume_ABC* GetBoundingVolume() const override;
    const CLN::Volume_ABC* GetCollisionVolume() const override;
    const AbstractModelDef* GetModelDef() const override;

private:
    ModelDef* definition;
    MDL::Model* main;
};

// Where models send the sound and custom events of their animations for an
// element (tests observe them here). Without a route a custom event goes to
// the element's "CallCustomEvent"; a sound is dropped until elements play them.
struct ModelEventRoutes
{
    std::function<void(Element&, const std::string& sound, const std::string& source)> playSound;
    std::function<void(Element&, const std::string& event)> customEvent;
};
ModelEventRoutes& GetModelEventRoutes();

// The element-side hooks of one MDL model, each bound once.
void BindEffectHooks(MDL::Model& model, Renderer::EffectPlayer* player);
void BindEventHooks(MDL::Model& model, Element* element);
// The vertex colours stored under (name, id) on the model; true when applied.
bool ApplyStoredVertexColors(MDL::Model& model, const std::string& name, int32_t id);

} // namespace LSD
