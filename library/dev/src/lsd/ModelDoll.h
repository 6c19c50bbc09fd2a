#pragma once

#include <array>
#include <string>

#include <boost/signals2/signal.hpp>
#include <boost/signals2/trackable.hpp>

#include "library/dev/src/lsd/Model.h"

namespace CosPlay { class Doll; }

namespace LSD {

class ModelDollDef;

// A dressed character: a doll whose root model carries the clock and clips,
// drawn body by body with each body's colour.
class ModelDoll : public AnimatedModel, public boost::signals2::trackable
{
public:
    using RootChangedSignal = boost::signals2::signal<void()>;

    // Owns the doll.
    ModelDoll(ModelDollDef* definition, CosPlay::Doll* doll, Parameters* parameters);
    ~ModelDoll() override;

    void DebugDraw() override;
    bool HasInstance() const override { return doll != nullptr; }
    bool IsReady() const override;
    MDL::Model* GetInstance() const override;
    bool IsStillLoading() const override;
    void SetMeshBlending(float value) override;
    ModelDoll* GetDoll() override { return this; }
    // Dolls keep their slot textures.
    void ChangeTextures(SYS::Symbol) override {}
    void ChangeShader(const std::string& shader) override;
    void SetEffectPlayer(Renderer::EffectPlayer* player) override;
    void SetElement(Element* element) override;
    // False while loading.
    bool AddToRenderPass(int32_t pass, uint32_t color) override;
    void AddToRenderPassAsSky(int32_t pass, uint32_t color) override;
    void RenderNow(uint32_t color) override;
    void SetAnimTime(float time) override;
    void UpdatePlacement() override;
    const CLN::Volume_ABC* GetBoundingVolume() const override;
    const CLN::Volume_ABC* GetCollisionVolume() const override;
    const AbstractModelDef* GetModelDef() const override;
    void SetBoneStretch(SYS::Symbol bone, float factor) override;

    void ChangeSlotModel(SYS::Symbol slot, SYS::Symbol model);
    // Not for union or unknown slots.
    void SetSlotColor(SYS::Symbol slot, const std::array<float, 4>& color);
    SYS::Symbol GetUnionSlotShadingName(SYS::Symbol slot) const;
    std::string GetRootModelName() const;
    // True when the root changed; the root-changed signal then fires.
    bool SetRoot(const std::string& rootModel);

    RootChangedSignal& GetRootChangedSignal() { return rootChanged; }
    CosPlay::Doll* GetCosPlayDoll() const { return doll; }

private:
    bool HandBodies(int32_t pass, uint32_t color, bool asSky);
    void RebindHooks();

    ModelDollDef* definition;
    CosPlay::Doll* doll;
    RootChangedSignal rootChanged;
    Renderer::EffectPlayer* effectPlayer = nullptr;
    Element* eventReceiver = nullptr;
};

} // namespace LSD
