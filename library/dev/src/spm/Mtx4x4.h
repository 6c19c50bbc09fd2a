#pragma once

#include "library/dev/src/spm/Mtx4x3.h"

namespace SPM {

// A full 4x4 matrix: the Mtx4x3 rows (first three columns) and the fourth
// column as four floats, one per row.
struct Mtx4x4 : Mtx4x3
{
    float column3[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    Mtx4x4() = default;
    explicit Mtx4x4(const Mtx4x3& m) : Mtx4x3(m) {}

    static const Mtx4x4& Identity();
    static const Mtx4x4& Zero();

    float& operator()(int r, int c) { return c < 3 ? Row(r)[c] : column3[r]; }
    float operator()(int r, int c) const { return c < 3 ? Row(r)[c] : column3[r]; }
};

} // namespace SPM
