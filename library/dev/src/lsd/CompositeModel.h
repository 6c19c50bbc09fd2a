/*
 * Lets an element handle several models through the single AbstractModel interface. The composite
 * owns the parts given to AddModel and forwards calls to them, except for a few that it answers
 * itself. Its own state is the list of parts and one combined box, which UpdatePlacement must
 * build before the volume getters have anything to return.
 */
#pragma once

#include <memory>
#include <vector>

#include "library/dev/src/lsd/AbstractModel.h"

namespace CLN { class AABox; }

namespace LSD {

// Several models shown as one element, in the definition's order; the
// answers combine the sub-models' answers.
class CompositeModel : public AbstractModel
{
public:
    // Defined in the source file, like the destructor, because AABox is only declared here and
    // unique_ptr needs the full type to delete it.
    CompositeModel();
    ~CompositeModel() override;

    // Takes the model; its changes become the composite's.
    void AddModel(AbstractModel* model);
    // Gives access only: the parts still belong to the composite and must not be deleted by the
    // caller.
    const std::vector<AbstractModel*>& GetModels() const { return models; }

    void DebugDraw() override;
    // Drops the combined volume until the next placement update.
    void ResetAnimation(bool restart) override;
    bool HasInstance() const override;
    bool IsReady() const override;
    MDL::Model* GetInstance() const override;
    bool SetParentUniqueId(const std::string& elementName, int32_t id) override;
    // Both light map calls do nothing here; neither the texture nor its placement reaches the
    // parts.
    void SetLightMapTexture(const std::string&) override {}
    void SetLightMapPlacement(const SPM::V2d&, const SPM::V2d&) override {}
    bool IsStillLoading() const override;
    void SetMeshBlending(float value) override;
    ModelDoll* GetDoll() override;
    // A fixed answer that does not depend on the parts.
    bool NotifiesLoadedItself() const override { return true; }
    void ChangeTextures(SYS::Symbol textures) override;
    void ChangeTexture(DPY::AbstractTexture* texture) override;
    void ChangeShader(const std::string& shader) override;
    void SetEffectPlayer(Renderer::EffectPlayer* player) override;
    void SetElement(Element* element) override;
    void AttachToNode(SPM::TNode* node) override;
    using AbstractModel::FindNode;
    // Overriding this one overload would hide the base class's other FindNode forms, hence the
    // using line.
    SPM::TNode* FindNode(SYS::Symbol name) override;
    bool HasMesh() const override;
    bool UsesKeywordAnimations() const override;
    bool AddToRenderPass(int32_t pass, uint32_t color) override;
    void AddToRenderPassAsSky(int32_t pass, uint32_t color) override;
    void AnimateBy(float seconds) override;
    void SetAnimTime(float time) override;
    void Animate(AnimationModifier& modifier) override;
    float GetAnimDuration() const override;
    float GetAnimTime() const override;
    std::string GetCurrentAnimName() const override;
    void GetAnimNameList(std::list<std::string>& names) const override;
    std::string GetAnimDescription() const override;
    uint32_t GetAnimCount() const override;
    void UpdatePlacement() override;
    const CLN::Volume_ABC* GetBoundingVolume() const override;
    const CLN::Volume_ABC* GetCollisionVolume() const override;

private:
    // Owned raw pointers, none of them null, in the order in which they were added.
    std::vector<AbstractModel*> models;
    // Null until a placement update finds a part with a volume. Being a unique_ptr, it also keeps
    // the composite from being copied, so two composites cannot delete the same parts.
    std::unique_ptr<CLN::AABox> volume;
};

} // namespace LSD
