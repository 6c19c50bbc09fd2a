#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/ModelDef.h"
#include "library/dev/src/mdl/Skeleton.h"
#include "library/dev/src/sys/Symbol.h"

namespace AlpenaTest {

// A skier leg: a chain of bones from the root to the foot, posed at rest;
// with parents (an index a bone, -1 for the root) any tree of bones.
struct Leg
{
    explicit Leg(const std::vector<std::string>& bones, const std::vector<std::int32_t>& parents = {})
    {
        auto* skeleton = new MDL::Skeleton;
        for (std::size_t i = 0; i < bones.size(); ++i) {
            MDL::BoneSkel bone;
            bone.SetName(bones[i]);
            bone.SetParentIndex(parents.empty() ? static_cast<std::int32_t>(i) - 1 : parents[i]);
            skeleton->AddBone(bone);
        }
        auto* geometry = new MDL::Geometry;
        geometry->SetSkeleton(skeleton);
        definition = std::make_unique<MDL::ModelDef>();
        definition->SetKey(SYS::Symbol::FromCString("skier"));
        definition->GetGeometries()[SYS::Symbol::FromCString("body")] = geometry;
        definition->SetDefaultGeometry(SYS::Symbol::FromCString("body"));
        model = std::make_unique<MDL::Model>(SYS::Symbol::FromCString("skier"));
        model->SetModelDef(definition.get());
        model->CreateMixer(false);
        model->GetMixer()->ResetPosture();
    }
    ~Leg() { model.reset(); }
    // The blended pose as the mixer would leave it.
    MDL::AnimKey& Pose(std::size_t bone) const
    {
        return const_cast<MDL::PlainPosture&>(model->GetMixer()->GetPosture())[bone];
    }

    std::unique_ptr<MDL::ModelDef> definition;
    std::unique_ptr<MDL::Model> model;
};

inline const std::vector<std::string> kLeftLeg = {"_JT_DRV_Root", "_JT_DRV_L_Hip", "_JT_DRV_L_Knee",
                                                  "_JT_DRV_L_Ankle", "Foot_Left"};
inline const std::vector<std::string> kRightLeg = {"_JT_DRV_Root", "_JT_DRV_R_Hip", "_JT_DRV_R_Knee",
                                                   "_JT_DRV_R_Ankle", "Foot_Right"};

} // namespace AlpenaTest
