/*
 * Checks how a skeleton stores bones, finds them by name or index, clones itself and handles bones
 * that stop following their parent. NamedBone builds the test bones, and the order of the AddBone
 * calls gives each its index, which later bones use as their parent index. Names are resolved
 * through a map from name to index, so duplicate names, unknown names and two names on one index
 * each have their own expected answer.
 */
#include "library/dev/src/mdl/Skeleton.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace {

MDL::BoneSkel NamedBone(const char* name, int32_t parent = -1)
{
    MDL::BoneSkel bone;
    bone.SetName(name);
    bone.SetParentIndex(parent);
    return bone;
}

} // namespace

TEST(SkeletonTest, DefaultSkeletonBone)
{
    const MDL::BoneSkel bone;
    EXPECT_EQ(bone.GetParentIndex(), -1);
    EXPECT_EQ(bone.GetPositionScale(), 1.0f);
    EXPECT_TRUE(SPM::Mtx4x3::IsRelativelyEqual(bone.GetObjectToBoneMatrix(), SPM::Mtx4x3::Identity()));
    EXPECT_TRUE(bone.GetChildrenIndexes().empty());
    EXPECT_EQ(bone.GetName(), SYS::Symbol());
    EXPECT_TRUE(bone.IsDirty());
}

// Duplicate names keep both bones and map to the later one; a clone answers
// exactly as its source, including for the names a map entry lost.
TEST(SkeletonTest, DuplicateNamesAndClones)
{
    MDL::Skeleton skeleton;
    skeleton.AddBone(NamedBone("skelHip"));
    skeleton.AddBone(NamedBone("skelSpine", 0));
    skeleton.AddBone(NamedBone("skelHip", 1));
    EXPECT_EQ(skeleton.GetBoneCount(), 3u);
    EXPECT_EQ(skeleton.GetBoneIndex(SYS::Symbol::FromCString("skelHip")), 2);
    EXPECT_EQ(skeleton.GetBoneIndex(SYS::Symbol::FromCString("skelNone")), -1);
    // The name of a bone is found by searching the map for its index. The second "skelHip" moved
    // that entry from 0 to 2, so no name leads to bone 0 and the empty symbol comes back.
    EXPECT_EQ(skeleton.GetBoneName(0), SYS::Symbol());
    EXPECT_EQ(skeleton.GetBoneName(1), SYS::Symbol::FromCString("skelSpine"));

    const std::unique_ptr<MDL::Skeleton> clone(skeleton.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTypeCode(), 4u);
    EXPECT_EQ(clone->GetBoneCount(), 3u);
    for (const char* name : {"skelHip", "skelSpine", "skelNone"})
        EXPECT_EQ(clone->GetBoneIndex(SYS::Symbol::FromCString(name)),
                  skeleton.GetBoneIndex(SYS::Symbol::FromCString(name)))
            << name;
    EXPECT_EQ(clone->GetBone(2).GetParentIndex(), 1);
}

TEST(SkeletonTest, SharedIndexAnswersTheFirstNameInMapOrder)
{
    MDL::Skeleton skeleton;
    skeleton.AddBone(NamedBone("sharedFirst"));
    skeleton.AddBone(NamedBone("sharedSecond"));
    // Map order is the order of interning: "sharedFirst" comes first.
    const_cast<std::map<SYS::Symbol, int32_t>&>(skeleton.GetIndexMap())[SYS::Symbol::FromCString("sharedSecond")] = 0;
    // Both names now point to index 0, and the search stops at the first match.
    EXPECT_EQ(skeleton.GetBoneName(0), SYS::Symbol::FromCString("sharedFirst"));
    std::vector<SYS::Symbol> names;
    skeleton.GetBoneNames(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], SYS::Symbol::FromCString("sharedFirst"));
}

TEST(SkeletonTest, ResetIgnoreParentUndoesAFreeze)
{
    MDL::Skeleton skeleton;
    skeleton.AddBone(NamedBone("frozenBone"));
    MDL::BoneSkel& bone = skeleton.GetBone(0);
    SPM::TNode parent;
    parent.SetLocalPosition(SPM::V3d(0, 5, 0));
    bone.SetParent(&parent);
    bone.SetLocalPosition(SPM::V3d(1, 0, 0));
    EXPECT_EQ(bone.GetWorldMatrix().pos, SPM::V3d(1, 5, 0));

    EXPECT_TRUE(MDL::FreezeWorldTransform(bone));
    // The frozen bone ignores its parent, so this move must leave its world position at the value
    // it had when frozen.
    parent.SetLocalPosition(SPM::V3d(0, 9, 0));
    EXPECT_EQ(bone.GetWorldMatrix().pos, SPM::V3d(1, 5, 0));

    skeleton.ResetIgnoreParent();
    EXPECT_FALSE(bone.GetIgnoreParentTransform());
    // The frozen world matrix became the local one: it now follows the parent again.
    EXPECT_EQ(bone.GetWorldMatrix().pos, SPM::V3d(1, 14, 0));
    // The parent was declared after the skeleton and is destroyed first, so the bone has to let go
    // of it here.
    bone.SetParent(nullptr);
}

TEST(SkeletonTest, BoneRemembersItsDefinition)
{
    const MDL::BoneDef definition(SPM::Mtx4x3::Identity(), "hotPointTop");
    MDL::Bone bone;
    EXPECT_EQ(bone.GetBoneDef(), nullptr);
    bone.SetBoneDef(&definition);
    EXPECT_EQ(bone.GetBoneDef()->GetName(), SYS::Symbol::FromCString("hotPointTop"));
}
