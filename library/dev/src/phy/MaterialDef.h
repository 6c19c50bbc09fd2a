#pragma once

#include <string>

#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/ReferenceCounted.h"

struct dContact;

namespace boost {
namespace serialization {
class access;
}
} // namespace boost

namespace XML {
class Element;
}

namespace PHY {

extern const char* const materialDebugKey;

// The surface of geoms. Shared: one reference for its entry in an element
// definition's map and one for every geom definition that points to it.
class MaterialDef : public SYS::ReferenceCounted<&materialDebugKey>
{
public:
    MaterialDef();

    // Null-safe holders' operations; Release deletes at 0.
    static void Reference(MaterialDef* material);
    static void Release(MaterialDef* material);

    // The default fields: what a geom without a material contacts with.
    static const MaterialDef& GetDefault();

    // The contact's surface from this material alone.
    void ApplyToContact(dContact& contact) const;

    // Children "cfm" and "erp"; a missing or bad number keeps the value.
    static void ReadFromXML(const XML::Element* element, MaterialDef& material);

    float CFM = 1.0f;
    float ERP = 1.0f;
    bool IsBounce = false;
    float BounceRatio = 0.0f;
    float minimumBounceRatio = 0.0f;
    bool IsAnistropicFriction = false;
    float StaticFrictionFront = 0.0f;
    float DynamicFrictionFront = 0.0f;
    float StaticFrictionSide = 0.0f;
    float DynamicFrictionSide = 0.0f;
    SPM::V3d FrontDirFriction;
    std::string name = "Default";

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned version);
};

} // namespace PHY
