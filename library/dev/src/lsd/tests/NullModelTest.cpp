/*
 * Pins down the null objects that stand where no real model exists: a definition that answers each
 * animation query with one fixed symbol, and the model it creates. The queries on that model must
 * give false, zero, empty or null, and the setters must be accepted without effect. Elements can
 * then use a model pointer without first asking whether a real model is behind it.
 */
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AbstractModelDef.h"

#include <list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/spm/TNode.h"

namespace {

TEST(NullModelTest, NullDefinitionKnowsNoBlendAnimation)
{
    const LSD::NullModelDef definition;
    const SYS::Symbol unknown = SYS::Symbol::FromCString("UnknownBlendAnim");
    EXPECT_TRUE(definition.GetName().empty());
    EXPECT_EQ(definition.GetDefaultBlendAnim(), unknown);
    // A plausible attribute, an empty one and the fallback's own name all give the same answer, so
    // callers detect it with IsKnownBlendAnim rather than by comparing names.
    for (const char* attribute : {"IsWalking", "IsRunning", "", "UnknownBlendAnim"}) {
        SCOPED_TRACE(attribute);
        const SYS::Symbol answer = definition.GetBlendAnimForAttribute(SYS::Symbol::FromCString(attribute));
        EXPECT_EQ(answer, unknown);
        EXPECT_FALSE(LSD::AbstractModelDef::IsKnownBlendAnim(answer));
    }
    // The counterpart: an ordinary name passes, so the check does not simply reject everything.
    EXPECT_TRUE(LSD::AbstractModelDef::IsKnownBlendAnim(SYS::Symbol::FromCString("Walk")));
}

TEST(NullModelTest, NullModelIsNeverReadyAndDoesNothing)
{
    LSD::NullModelDef definition;
    // The test owns the created model and deletes it through the abstract base.
    const std::unique_ptr<LSD::AbstractModel> model(definition.CreateModel());
    ASSERT_TRUE(dynamic_cast<LSD::NullModel*>(model.get()));
    EXPECT_FALSE(model->HasInstance());
    EXPECT_FALSE(model->IsReady());
    EXPECT_FALSE(model->IsStillLoading());
    EXPECT_EQ(model->GetInstance(), nullptr);
    EXPECT_EQ(model->GetMixer(), nullptr);
    EXPECT_EQ(model->GetDoll(), nullptr);
    EXPECT_EQ(model->FindNode(SYS::Symbol::FromCString("Head")), nullptr);
    // The cast selects the const overload, which is a separate function and could answer
    // differently.
    EXPECT_EQ(static_cast<const LSD::AbstractModel&>(*model).FindNode(SYS::Symbol::FromCString("Head")), nullptr);
    EXPECT_EQ(model->GetBoundingVolume(), nullptr);
    EXPECT_EQ(model->GetCollisionVolume(), nullptr);
    EXPECT_EQ(model->GetModelDef(), nullptr);
    EXPECT_EQ(model->GetModelExtra(), nullptr);
    EXPECT_FALSE(model->HasMesh());
    EXPECT_FALSE(model->UsesKeywordAnimations());
    EXPECT_FALSE(model->NotifiesLoadedItself());
    EXPECT_FALSE(model->IsAnimated());
    EXPECT_FALSE(model->AddToRenderPass(0, 0xFFFFFFFFu));
    EXPECT_EQ(model->GetCurrentAnimName(), "");
    EXPECT_EQ(model->GetAnimDescription(), "");
    EXPECT_EQ(model->GetAnimCount(), 0u);
    EXPECT_FALSE(model->SetParentUniqueId("crate", 4));

    // Everything an element may ask of a model that is not ready is harmless.
    SPM::TNode node;
    // Both a real node and null are accepted; the last check of the test confirms that the real
    // one gained no child.
    model->AttachToNode(&node);
    model->AttachToNode(nullptr);
    model->SetLightMapTexture("light");
    model->SetBoneStretch(SYS::Symbol::FromCString("Spine"), 2.0f);
    model->ResetAnimation(true);
    model->AnimateBy(10);
    model->SetAnimTime(3);
    model->SetAnimProgression(0.5f);
    LSD::AnimationModifier modifier(nullptr, nullptr, nullptr, 16);
    model->Animate(modifier);
    // No weights are added, so a null model contributes nothing to the animation being mixed.
    EXPECT_TRUE(modifier.weights.empty());
    // The time was advanced by 10 and then set to 3 above, yet still reads 0: the values are
    // dropped, not stored.
    EXPECT_EQ(model->GetAnimTime(), 0);
    EXPECT_EQ(model->GetAnimDuration(), 0);
    // The list is left as it was.
    std::list<std::string> names{"kept"};
    model->GetAnimNameList(names);
    EXPECT_EQ(names, std::list<std::string>{"kept"});
    EXPECT_EQ(node.GetFirstChild(), nullptr);
}

} // namespace
