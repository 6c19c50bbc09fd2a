#include "library/dev/src/spm/Mtx4x4.h"

namespace SPM {

const Mtx4x4& Mtx4x4::Identity()
{
    static const Mtx4x4 identity;
    return identity;
}

const Mtx4x4& Mtx4x4::Zero()
{
    // The conversion from Mtx4x3 leaves the fourth column at (0, 0, 0, 1), so its last entry is
    // cleared separately.
    static const Mtx4x4 zero = [] {
        Mtx4x4 m(Mtx4x3::Zero());
        m.column3[3] = 0.0f;
        return m;
    }();
    return zero;
}

} // namespace SPM
