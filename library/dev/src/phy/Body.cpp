/*
 * Wraps an ODE body and fills ODE mass records. The wrapper puts itself in the body's user data so
 * that FromOde finds it again, and on destruction it takes the wrapped joints down before the
 * body.
 */
#include "library/dev/src/phy/Body.h"

#include <algorithm>
#include <vector>

#include "library/dev/src/phy/Joint.h"
#include "library/dev/src/phy/PhysicManager.h"

namespace PHY {

Mass::Mass()
{
    dMassSetZero(&mass);
}

void Mass::SetParameters(float total, const SPM::V3d& cog, const SPM::Mtx3& inertia)
{
    dMassSetParameters(&mass, total, cog.x, cog.y, cog.z, inertia(0, 0), inertia(1, 1), inertia(2, 2), inertia(0, 1),
                       inertia(0, 2), inertia(1, 2));
}

Body::Body(World& world) : body(dBodyCreate(world.GetOdeWorld()))
{
    dBodySetData(body, this);
}

Body::~Body()
{
    // Destroying a joint changes the body's joint list: collect first.
    std::vector<Joints::Joint*> attached;
    const int count = dBodyGetNumJoints(body);
    for (int i = 0; i < count; ++i) {
        Joints::Joint* const joint = Joints::Joint::FromOde(dBodyGetJoint(body, i));
        // Joints without a wrapper are skipped; dBodyDestroy only detaches them.
        if (joint && std::find(attached.begin(), attached.end(), joint) == attached.end())
            attached.push_back(joint);
    }
    for (Joints::Joint* joint : attached) {
        if (const dJointID handle = joint->GetOdeJoint()) {
            // The wrapper is not deleted here, so it must let go of the handle before ODE frees
            // the joint.
            joint->ForgetOdeJoint();
            dJointDestroy(handle);
        }
    }
    dBodyDestroy(body);
    body = nullptr;
}

} // namespace PHY
