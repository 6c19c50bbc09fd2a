#pragma once

#include "library/dev/src/cln/GeometricObject.h"

namespace CLN {

// Three vertices; only the segment pairs look at it.
class Triangle : public GeometricObject_ABC
{
public:
    Triangle() = default;
    Triangle(const SPM::V3d& a, const SPM::V3d& b, const SPM::V3d& c) : a(a), b(b), c(c) {}

    CLN_DECLARE_DISPATCH()

    const SPM::V3d& GetA() const { return a; }
    const SPM::V3d& GetB() const { return b; }
    const SPM::V3d& GetC() const { return c; }

private:
    SPM::V3d a;
    SPM::V3d b;
    SPM::V3d c;
};

} // namespace CLN
