#include "phy/MaterialDef.h"

#include <ode/ode.h>

namespace PHY {

const char materialDebugKey[] = "PHY::MaterialDef";

MaterialDef::MaterialDef() : ReferenceCounted(materialDebugKey) {}

void MaterialDef::Reference(MaterialDef* material)
{
    if (material)
        material->AddReference();
}

void MaterialDef::Release(MaterialDef* material)
{
    if (material && material->RemoveReference())
        delete material;
}

const MaterialDef& MaterialDef::GetDefault()
{
    static const MaterialDef* const material = new MaterialDef;
    return *material;
}

void MaterialDef::ApplyToContact(dContact& contact) const
{
    dSurfaceParameters& surface = contact.surface;
    surface.mode = dContactSoftERP | dContactSoftCFM;
    if (IsBounce) {
        surface.bounce = BounceRatio;
        surface.bounce_vel = minimumBounceRatio;
        surface.mode |= dContactBounce;
    }
    if (DynamicFrictionFront != 0.0f || StaticFrictionFront != 0.0f) {
        surface.mu = DynamicFrictionFront;
        surface.slip1 = StaticFrictionFront;
        surface.mode |= dContactSlip1 | dContactApprox1_1 | dContactApprox1_2;
    } else {
        surface.mu = dInfinity;
    }
    surface.soft_cfm = CFM;
    surface.soft_erp = ERP;
}

} // namespace PHY
