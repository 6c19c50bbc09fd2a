// The hot maths operations side by side with the same operations in GLM:
// affine products, point transforms and quaternion Slerp.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/Quat.h"

namespace {

// Every benchmark handles this many elements per iteration, and the same number scales its item
// count.
const std::size_t count = 1024;

// Steps the caller's seed, so the same starting seed reproduces the same inputs in the SPM and GLM
// benchmarks. Results lie in [-1, 1).
float Next(std::uint32_t& seed)
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 1 becomes
    // 1015568748.
    seed = seed * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. For 1015568748 that is
    // 3967065 / 16777216 = 0.2365, giving about -0.527.
    return float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
}

std::vector<SPM::Mtx4x3> MakeMatrices()
{
    std::uint32_t seed = 1;
    std::vector<SPM::Mtx4x3> matrices(count);
    for (SPM::Mtx4x3& m : matrices) {
        // Adding 2 keeps the axis z in [1, 3), so the axis can't have zero length.
        m.SetFromAxisAngle(SPM::V3d(Next(seed), Next(seed), Next(seed) + 2.0f), Next(seed) * 180.0f);
        m.pos = SPM::V3d(Next(seed), Next(seed), Next(seed)) * 100.0f;
    }
    return matrices;
}

std::vector<SPM::V3d> MakePoints()
{
    std::uint32_t seed = 2;
    std::vector<SPM::V3d> points(count);
    for (SPM::V3d& p : points)
        p = SPM::V3d(Next(seed), Next(seed), Next(seed)) * 50.0f;
    return points;
}

// Different seeds give unrelated sets, which lets the Slerp benchmarks pair two of them.
std::vector<SPM::Quat> MakeQuats(std::uint32_t seed)
{
    std::vector<SPM::Quat> quats(count);
    for (SPM::Quat& q : quats) {
        q.SetFromAxisAngle(SPM::V3d(Next(seed), Next(seed), Next(seed) + 2.0f), Next(seed) * 170.0f);
    }
    return quats;
}

// GLM affine form: a 3x3 rotation acting on column vectors and a translation.
struct GlmAffine
{
    glm::mat3 rotation;
    glm::vec3 position;
};

// Converts the same matrices instead of generating new ones, so both libraries multiply identical
// data.
std::vector<GlmAffine> ToGlm(const std::vector<SPM::Mtx4x3>& matrices)
{
    std::vector<GlmAffine> out(matrices.size());
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        const SPM::Mtx4x3& m = matrices[i];
        // Row vectors here are GLM's columns.
        out[i].rotation = glm::mat3(glm::vec3(m.right.x, m.right.y, m.right.z), glm::vec3(m.up.x, m.up.y, m.up.z),
                                    glm::vec3(m.at.x, m.at.y, m.at.z));
        out[i].position = glm::vec3(m.pos.x, m.pos.y, m.pos.z);
    }
    return out;
}

void Mtx4x3Product(benchmark::State& state)
{
    const std::vector<SPM::Mtx4x3> a = MakeMatrices();
    // The second operand is the first array reversed: element 0 meets element 1023. As count is
    // even, no matrix is multiplied by itself.
    std::vector<SPM::Mtx4x3> b(a.rbegin(), a.rend());
    std::vector<SPM::Mtx4x3> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = a[i] * b[i];
        // Letting the pointer escape and then clobbering memory makes the stored results count as
        // observed; without the pair the optimiser could drop the loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // One iteration is count products, so the reported rate is per product and not per pass over
    // the array.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Mtx4x3Product);

// Does the affine product by hand from a 3x3 matrix and a vector, which skips the constant row
// that GlmMat4Product also multiplies.
void GlmAffineProduct(benchmark::State& state)
{
    const std::vector<GlmAffine> a = ToGlm(MakeMatrices());
    std::vector<GlmAffine> b(a.rbegin(), a.rend());
    std::vector<GlmAffine> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            // a first, then b.
            out[i].rotation = b[i].rotation * a[i].rotation;
            // With column vectors, b applied to (Ra p + ta) is Rb Ra p + (Rb ta + tb); the bracket
            // is the new position.
            out[i].position = b[i].rotation * a[i].position + b[i].position;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GlmAffineProduct);

// The operands are swapped compared with Mtx4x3Product because column vectors apply the right-hand
// matrix first.
void GlmMat4Product(benchmark::State& state)
{
    const std::vector<GlmAffine> affine = ToGlm(MakeMatrices());
    std::vector<glm::mat4> a(count);
    for (std::size_t i = 0; i < count; ++i) {
        a[i] = glm::mat4(affine[i].rotation);
        // Building a mat4 from a mat3 leaves the fourth column as (0, 0, 0, 1), so the translation
        // has to be put there separately.
        a[i][3] = glm::vec4(affine[i].position, 1.0f);
    }
    std::vector<glm::mat4> b(a.rbegin(), a.rend());
    std::vector<glm::mat4> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = b[i] * a[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GlmMat4Product);

void Mtx4x3TransformPoint(benchmark::State& state)
{
    const std::vector<SPM::Mtx4x3> m = MakeMatrices();
    const std::vector<SPM::V3d> p = MakePoints();
    std::vector<SPM::V3d> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = p[i] * m[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(Mtx4x3TransformPoint);

// Uses a matrix of four columns and three rows, so the product yields a vec3 directly; the w of 1
// in the point is what brings in the translation column. The conversion is done before the timed
// loop.
void GlmTransformPoint(benchmark::State& state)
{
    const std::vector<GlmAffine> affine = ToGlm(MakeMatrices());
    std::vector<glm::mat4x3> m(count);
    for (std::size_t i = 0; i < count; ++i)
        m[i] = glm::mat4x3(affine[i].rotation[0], affine[i].rotation[1], affine[i].rotation[2], affine[i].position);
    std::vector<glm::vec3> p(count);
    const std::vector<SPM::V3d> points = MakePoints();
    for (std::size_t i = 0; i < count; ++i)
        p[i] = glm::vec3(points[i].x, points[i].y, points[i].z);
    std::vector<glm::vec3> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = m[i] * glm::vec4(p[i], 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GlmTransformPoint);

// The parameter cycles through 0, 1/64, up to 63/64, sixteen times per pass. It never reaches 1,
// and the mix covers small and large steps.
void QuatSlerp(benchmark::State& state)
{
    const std::vector<SPM::Quat> a = MakeQuats(3);
    const std::vector<SPM::Quat> b = MakeQuats(4);
    std::vector<SPM::Quat> out(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = SPM::Quat::Slerp(a[i], b[i], float(i & 63) * (1.0f / 64.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(QuatSlerp);

// Seeds 3 and 4 match QuatSlerp, so both interpolate the same pairs with the same parameters.
void GlmSlerp(benchmark::State& state)
{
    const std::vector<SPM::Quat> qa = MakeQuats(3);
    const std::vector<SPM::Quat> qb = MakeQuats(4);
    std::vector<glm::quat> a(count), b(count), out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // This glm::quat constructor takes w first, so copying the fields in x, y, z, w order
        // would give other rotations.
        a[i] = glm::quat(qa[i].w, qa[i].x, qa[i].y, qa[i].z);
        b[i] = glm::quat(qb[i].w, qb[i].x, qb[i].y, qb[i].z);
    }
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = glm::slerp(a[i], b[i], float(i & 63) * (1.0f / 64.0f));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(GlmSlerp);

} // namespace

BENCHMARK_MAIN();
