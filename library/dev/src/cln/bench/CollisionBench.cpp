// Pair tests run for every element of every world query and ray cast: one
// iteration is one pair. The contact generation of two boxes is compared
// with the physics engine's own box-box collider on the same pairs.
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include "library/dev/src/cln/AABox.h"
#include "library/dev/src/cln/IntersectionCalculator.h"
#include "library/dev/src/cln/IntersectionTester.h"
#include "library/dev/src/cln/OBox.h"
#include "library/dev/src/cln/Segment.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/Quat.h"

namespace {

using SPM::V3d;

// Also the wrap-around of the loops: longer runs go through the same 1024 pairs again.
const std::size_t kPairs = 1024;

// Random input shared by the benchmarks. Each list holds 2 * kPairs elements, so a test within one
// list can pair neighbours 2 * i and 2 * i + 1, up to 2046 and 2047.
struct Scene
{
    std::vector<CLN::Sphere> spheres;
    std::vector<CLN::OBox> boxes;
    std::vector<CLN::AABox> aaboxes;
    std::vector<CLN::Segment> segments;

    Scene()
    {
        // The fixed seed gives the same scene each time the program runs, which keeps timings
        // comparable. An added or moved draw changes the values after it.
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
        auto point = [&](float extent) {
            return V3d(signedUnit(random) * extent, signedUnit(random) * extent, signedUnit(random) * extent);
        };
        for (std::size_t i = 0; i < 2 * kPairs; ++i) {
            spheres.emplace_back(point(2.0f), 0.5f + unit(random));

            V3d axis = point(1.0f);
            axis.Normalize();
            SPM::Quat rotation;
            // The angle is in degrees and covers a full turn.
            rotation.SetFromAxisAngle(axis, 360.0f * unit(random));
            CLN::OBox box;
            // Pairs placed so that about half of them overlap.
            box.SetFromSizeOrientationAndCenter(V3d(0.5f + unit(random), 0.5f + unit(random), 0.5f + unit(random)),
                                                rotation.GetMatrix(), point(1.2f));
            boxes.push_back(box);

            CLN::AABox aabox;
            // Half sizes run from 0.5 to 1.5 on each axis.
            aabox.SetFromHalfSizeAndCenter(V3d(0.5f + unit(random), 0.5f + unit(random), 0.5f + unit(random)),
                                           point(3.0f));
            aaboxes.push_back(aabox);

            CLN::Segment segment;
            segment.SetFromPoints(point(4.0f), point(4.0f));
            segments.push_back(segment);
        }
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their timed loops, so
// building the scene is not measured.
const Scene& GetScene()
{
    static const Scene scene;
    return scene;
}

void SphereSphere(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += CLN::Intersects(scene.spheres[2 * i], scene.spheres[2 * i + 1]);
        i = (i + 1) % kPairs;
    }
    // Keeps the sum observable; without it the compiler could drop the tests whose results feed
    // it.
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(SphereSphere);

// Just the yes or no answer; OBoxOBoxContacts times contact generation on the same pairs.
void OBoxOBox(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += CLN::Intersects(scene.boxes[2 * i], scene.boxes[2 * i + 1]);
        i = (i + 1) % kPairs;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(OBoxOBox);

// Element i of one list meets element i of the other, so this uses the first half of both.
void SegmentAABox(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += CLN::Intersects(scene.segments[i], scene.aaboxes[i]);
        i = (i + 1) % kPairs;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(SegmentAABox);

void SegmentOBox(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += CLN::Intersects(scene.segments[i], scene.boxes[i]);
        i = (i + 1) % kPairs;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(SegmentOBox);

// The pairs of SegmentOBox again, now with the hit computed as well, so the two timings can be set
// side by side.
void SegmentOBoxHit(benchmark::State& state)
{
    const Scene& scene = GetScene();
    std::size_t i = 0, hits = 0;
    CLN::IntersectionPoint hit;
    for (auto _ : state) {
        hits += CLN::ComputeIntersection(scene.segments[i], scene.boxes[i], hit);
        i = (i + 1) % kPairs;
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(SegmentOBoxHit);

// Contacts of the same box pairs, ours first, then the physics engine's.
void OBoxOBoxContacts(benchmark::State& state)
{
    const Scene& scene = GetScene();
    // One calculator serves the whole run. Its count is read straight after each Accept, and the
    // sum is right as long as each dispatch starts from an empty list.
    CLN::IntersectionCalculator calculator;
    std::size_t i = 0, contacts = 0;
    for (auto _ : state) {
        scene.boxes[2 * i].Accept(calculator, scene.boxes[2 * i + 1]);
        contacts += calculator.GetNumIntersections();
        i = (i + 1) % kPairs;
    }
    state.counters["contacts/pair"] = double(contacts) / double(state.iterations());
}
BENCHMARK(OBoxOBoxContacts);

// ODE takes full side lengths, hence the doubled half sizes. The geometry belongs to no space, so
// the caller has to destroy it.
dGeomID MakeGeom(const CLN::OBox& box)
{
    const V3d& h = box.GetHalfSize();
    const dGeomID geom = dCreateBox(nullptr, 2.0 * h.x, 2.0 * h.y, 2.0 * h.z);
    const V3d& c = box.GetCenter();
    dGeomSetPosition(geom, c.x, c.y, c.z);
    // The engine's columns are the box axes, the orientation's rows here.
    dMatrix3 r;
    // A dMatrix3 stores three rows of four values, the fourth being padding. Row j of the
    // orientation becomes column j: the x of row 1 goes to r[1].
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r[i * 4 + j] = box.GetOrientation().Row(j)[i];
        r[i * 4 + 3] = 0.0;
    }
    dGeomSetRotation(geom, r);
    return geom;
}

// Times the engine on the pairs of OBoxOBoxContacts. The agreement with our contacts is counted
// before the timed loop, so it does not weigh on the result.
void OdeBoxBoxContacts(benchmark::State& state)
{
    // Has to come before the first geometry is created. Each call of the benchmark pairs it with
    // the dCloseODE at the end.
    dInitODE2(0);
    const Scene& scene = GetScene();
    std::vector<dGeomID> geoms;
    // Keeps the order of scene.boxes, so one index names the same box on both sides.
    for (const CLN::OBox& box : scene.boxes)
        geoms.push_back(MakeGeom(box));

    // How often both colliders find the same contacts (single against
    // double precision).
    std::size_t agreeing = 0;
    CLN::IntersectionCalculator calculator;
    dContactGeom contacts[8];
    for (std::size_t i = 0; i < kPairs; ++i) {
        scene.boxes[2 * i].Accept(calculator, scene.boxes[2 * i + 1]);
        // The 8 must not exceed the size of contacts; the last argument is the stride from one
        // contact to the next.
        const int n = dCollide(geoms[2 * i], geoms[2 * i + 1], 8, contacts, sizeof(dContactGeom));
        bool same = std::size_t(n) == calculator.GetNumIntersections();
        // Contacts are compared in order, so the same set in another order counts as different.
        // Testing same first also keeps k within our list when the counts differ.
        for (int k = 0; same && k < n; ++k) {
            const CLN::IntersectionPoint& ours = calculator.GetIntersection(std::size_t(k));
            for (int c = 0; c < 3; ++c)
                same = same && std::fabs(ours.point[c] - contacts[k].pos[c]) < 1e-3 &&
                       std::fabs(ours.normal[c] - contacts[k].normal[c]) < 1e-3;
            same = same && std::fabs(ours.depth - contacts[k].depth) < 1e-3;
        }
        agreeing += same;
    }

    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        found += std::size_t(dCollide(geoms[2 * i], geoms[2 * i + 1], 8, contacts, sizeof(dContactGeom)));
        i = (i + 1) % kPairs;
    }
    state.counters["contacts/pair"] = double(found) / double(state.iterations());
    // A fraction: 512 agreeing pairs of 1024 show as 0.5.
    state.counters["same contacts"] = double(agreeing) / double(kPairs);
    // The geometries must go before the library is closed.
    for (const dGeomID geom : geoms)
        dGeomDestroy(geom);
    dCloseODE();
}
BENCHMARK(OdeBoxBoxContacts);

} // namespace

BENCHMARK_MAIN();
