#pragma once

// Conversions between the float maths types and ODE's double precision.
// ODE stores a rotation as a 3x4 row-major matrix acting on column vectors:
// the axes of an SPM matrix (its rows) are ODE's columns.

#include <cmath>

#include <ode/ode.h>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"

namespace PHY {

inline SPM::V3d V3dFromOde(const dReal* v)
{
    return SPM::V3d(float(v[0]), float(v[1]), float(v[2]));
}

inline void ToOde(const SPM::V3d& v, dVector3 out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0.0;
}

inline void ToOdeRotation(const SPM::Mtx3& m, dMatrix3 out)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out[i * 4 + j] = m.Row(j)[i];
        out[i * 4 + 3] = 0.0;
    }
}

inline SPM::Mtx3 FromOdeRotation(const dReal* r)
{
    SPM::Mtx3 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m.Row(j)[i] = float(r[i * 4 + j]);
    return m;
}

inline bool IsFinite(const SPM::Mtx3& m)
{
    return m.right.IsFinite() && m.up.IsFinite() && m.at.IsFinite();
}

// ODE normalises directions and rotations and ends the process when it
// cannot: these are the values it accepts.
inline bool IsUsableDirection(const SPM::V3d& v)
{
    return v.IsFinite() && !v.IsZero();
}

inline bool IsUsableRotation(const SPM::Mtx3& m)
{
    if (!IsFinite(m))
        return false;
    for (int r = 0; r < 3; ++r)
        if (std::fabs(m.Row(r).GetSquaredLength() - 1.0f) > 0.01f)
            return false;
    return true;
}

} // namespace PHY
