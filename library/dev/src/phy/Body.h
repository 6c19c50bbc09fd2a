#pragma once

#include <ode/ode.h>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

namespace PHY {

class World;

// One ODE mass record (total mass, centre of gravity, inertia).
class Mass
{
public:
    Mass();

    // I11, I22, I33 from the diagonal, I12 and I13 from the first row, I23
    // from the second.
    void SetParameters(float total, const SPM::V3d& centerOfGravity, const SPM::Mtx3& inertia);
    float GetTotal() const { return float(mass.mass); }

    dMass& GetOdeMass() { return mass; }
    const dMass& GetOdeMass() const { return mass; }

private:
    dMass mass;
};

// Wrapper of one ODE body; the body's user data is the wrapper.
class Body
{
public:
    explicit Body(World& world);
    // Destroys the wrapped joints attached to the body first, then the body.
    virtual ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    dBodyID GetOdeBody() const { return body; }
    Mass* GetMass() const { return mass; }
    void SetMass(Mass* value) { mass = value; }

    static Body* FromOde(dBodyID body) { return body ? static_cast<Body*>(dBodyGetData(body)) : nullptr; }

private:
    dBodyID body;
    Mass* mass = nullptr;
};

} // namespace PHY
