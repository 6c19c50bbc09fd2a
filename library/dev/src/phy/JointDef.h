#pragma once

#include <cstdint>

#include "library/dev/src/spm/V3d.h"

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace PHY {

class ActorDef;
class Element;

namespace Joints {

class Joint;

// The joint between two actors of one element definition; the six freedom
// flags (zero locked, non-zero free) choose the kind.
class JointDef
{
public:
    JointDef();
    virtual ~JointDef();

    // Made in the manager's world, attached to the element's actors built
    // from ActorDef1 and ActorDef2, added to the element; null without a world.
    virtual Joint* CreateJoint(Element& element) const;

    ActorDef* ActorDef1 = nullptr;
    ActorDef* ActorDef2 = nullptr;
    int32_t TransDOFTypeX = 0;
    int32_t TransDOFTypeY = 0;
    int32_t TransDOFTypeZ = 0;
    int32_t RotDOFTypeX = 0;
    int32_t RotDOFTypeY = 0;
    int32_t RotDOFTypeZ = 0;
    SPM::V3d AnchorPosition;
    SPM::V3d AnchorDirection;
    SPM::V3d AnchorDirection2;
    float Restitution = 0.0f;
    float CFM = 0.0f;
    float ERP = 0.0f;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

} // namespace Joints
} // namespace PHY
