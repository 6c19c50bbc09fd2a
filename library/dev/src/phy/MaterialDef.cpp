/*
 * Turns a material's fields into the surface of an ODE contact and counts the references of the
 * material's holders. ApplyToContact passes each number through Defined before it reaches ODE.
 */
#include "library/dev/src/phy/MaterialDef.h"

#include <cmath>

#include <ode/ode.h>

namespace PHY {

const char* const materialDebugKey = "PHY::MaterialDef";

MaterialDef::MaterialDef() = default;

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
    // Made on first use and never deleted, so the reference handed out stays valid until the
    // process ends.
    static const MaterialDef* const material = new MaterialDef;
    return *material;
}

namespace {

// Materials come from downloaded files and XML: an undefined value would
// poison ODE's solver, which ends the process. It counts as the default's.
float Defined(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

} // namespace

void MaterialDef::ApplyToContact(dContact& contact) const
{
    dSurfaceParameters& surface = contact.surface;
    // Assigned, not or-ed: flags left in the contact are dropped, and the optional ones are added
    // below.
    surface.mode = dContactSoftERP | dContactSoftCFM;
    if (IsBounce) {
        surface.bounce = Defined(BounceRatio, 0.0f);
        surface.bounce_vel = Defined(minimumBounceRatio, 0.0f);
        surface.mode |= dContactBounce;
    }
    const float dynamicFront = Defined(DynamicFrictionFront, 0.0f);
    const float staticFront = Defined(StaticFrictionFront, 0.0f);
    // Dynamic 0.5 with static 0 gives mu 0.5 and slip1 0; with both 0 the contact gets unlimited
    // friction.
    if (dynamicFront != 0.0f || staticFront != 0.0f) {
        surface.mu = dynamicFront;
        surface.slip1 = staticFront;
        surface.mode |= dContactSlip1 | dContactApprox1_1 | dContactApprox1_2;
    } else {
        surface.mu = dInfinity;
    }
    surface.soft_cfm = Defined(CFM, 1.0f);
    surface.soft_erp = Defined(ERP, 1.0f);
}

} // namespace PHY
