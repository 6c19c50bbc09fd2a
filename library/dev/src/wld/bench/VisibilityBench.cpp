// A visibility query over 100 000 elements of a city-sized k-d tree, beside
// the brute-force test of every element against the same frustum. The camera
// walks a round of poses and the frame number advances once an iteration, as
// in the render loop, so the memory of recent visibility works as it does in
// play. KdTreeVersusBruteForce asks both the same query: the frame number
// jumps past the longest hold time each round, so that no element counts as
// visible for having been seen lately, and both must find the same elements.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "library/dev/src/cln/Frustum.h"
#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/wld/AbstractTreeElement.h"
#include "library/dev/src/wld/SpatialBinaryTree.h"

namespace {

using SPM::V3d;

const std::size_t kElements = 100000;
const float kHalfWorld = 2000.0f;
const std::size_t kPoses = 64;

// Carries just what filing and testing need, a sphere as its volume. AddToRenderLayer only reports
// success, since the benchmarks end at the collected list.
class BenchElement : public WLD::AbstractTreeElement
{
public:
    BenchElement(const V3d& center, float radius) : sphere(center, radius) {}
    const CLN::Volume_ABC& GetVolume() const override { return sphere; }
    bool AddToRenderLayer(int32_t, int32_t) override { return true; }

private:
    CLN::Sphere sphere;
};

// The scene shared by the benchmarks. Members are destroyed in reverse order, so the tree goes
// before the elements, and its destructor can still clear their cell pointers.
struct City
{
    std::vector<std::unique_ptr<BenchElement>> elements;
    std::unique_ptr<WLD::SpatialBinaryTree> tree;
    std::vector<SPM::CameraNode> cameras;
    std::vector<CLN::Frustum> frusta;

    City()
        : tree(new WLD::SpatialBinaryTree(V3d(-kHalfWorld, -50.0f, -kHalfWorld), V3d(kHalfWorld, 50.0f, kHalfWorld),
                                          64, 64))
    {
        // The fixed seed repeats the same city on each run with a given standard library, which
        // keeps timings comparable.
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> ground(-kHalfWorld, kHalfWorld);
        std::uniform_real_distribution<float> height(0.0f, 30.0f);
        std::uniform_real_distribution<float> radius(0.5f, 5.0f);
        for (std::size_t i = 0; i < kElements; ++i) {
            // The tree keeps plain pointers. A growing vector moves the unique_ptrs but not the
            // elements they own, so those pointers stay valid.
            elements.emplace_back(new BenchElement(V3d(ground(random), height(random), ground(random)), radius(random)));
            // A sphere near the rim can reach to 2005, past the box; AddLeaf may then widen it and
            // refile what is already there.
            tree->AddLeaf(*elements.back());
        }
        // A walk through the streets, turning as it goes.
        for (std::size_t i = 0; i < kPoses; ++i) {
            SPM::CameraNode camera;
            camera.SetNearFar(1.0f, 500.0f);
            camera.SetFieldOfView(60.0f);
            camera.SetAspect(1.3333334f);
            // Each pose turns by 5.625 and moves 31.25 along x, from -1000 to 968.75; pose 32
            // stands at x = 0, turned by 180.
            SPM::Mtx4x3 pose(V3d(0.0f, 1.0f, 0.0f), float(i) * 360.0f / float(kPoses));
            pose.pos = V3d(-1000.0f + 2000.0f * float(i) / float(kPoses), 2.0f, 300.0f);
            camera.SetLocalMatrix(pose);
            CLN::Frustum frustum;
            frustum.BuildFromCamera(camera);
            cameras.push_back(camera);
            // Frusta are built ahead, so the timed loops measure the queries and not the camera
            // work.
            frusta.push_back(frustum);
        }
    }
};

City& GetCity()
{
    // Built at the first call, which each benchmark makes before its timed loop. The elements'
    // memory of visibility carries over from one benchmark to the next.
    static City city;
    return city;
}

// Times the query with the visibility hold at work. Held elements in crossing cells are listed
// untested, so the "visible" average may exceed that of the brute-force run.
void BM_KdTreeQuery(benchmark::State& state)
{
    City& city = GetCity();
    WLD::ElementList list;
    // An element is filed in one cell and listed at most once, so this capacity suffices and no
    // reallocation falls into the timing.
    list.reserve(kElements);
    std::size_t pose = 0;
    std::size_t collected = 0;
    for (auto _ : state) {
        SYS::AdvanceFrameNumber();
        list.clear();
        city.tree->CollectVisibleInVolume(city.frusta[pose], 0, list);
        collected += list.size();
        benchmark::DoNotOptimize(list.data());
        pose = (pose + 1) % kPoses;
    }
    state.counters["visible"] = benchmark::Counter(double(collected), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_KdTreeQuery)->Unit(benchmark::kMicrosecond);

// Tests the elements directly and marks none as seen, so it does not need the frame number to
// advance.
void BM_BruteForceQuery(benchmark::State& state)
{
    City& city = GetCity();
    WLD::ElementList list;
    list.reserve(kElements);
    std::size_t pose = 0;
    std::size_t collected = 0;
    for (auto _ : state) {
        list.clear();
        const CLN::Frustum& frustum = city.frusta[pose];
        for (const std::unique_ptr<BenchElement>& element : city.elements)
            if (element->IsVisible(frustum))
                list.push_back(element.get());
        collected += list.size();
        benchmark::DoNotOptimize(list.data());
        pose = (pose + 1) % kPoses;
    }
    state.counters["visible"] = benchmark::Counter(double(collected), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BruteForceQuery)->Unit(benchmark::kMicrosecond);

void KdTreeVersusBruteForce(benchmark::State& state)
{
    City& city = GetCity();
    WLD::ElementList tree, brute;
    tree.reserve(kElements);
    brute.reserve(kElements);
    std::size_t pose = 0;
    double treeSeconds = 0.0, bruteSeconds = 0.0;
    std::size_t treeFound = 0, bruteFound = 0, differing = 0;
    for (auto _ : state) {
        // Longer than any element's hold time (10 to 17 frames).
        for (int i = 0; i < 32; ++i)
            SYS::AdvanceFrameNumber();
        const CLN::Frustum& frustum = city.frusta[pose];
        const auto start = std::chrono::steady_clock::now();
        tree.clear();
        city.tree->CollectVisibleInVolume(frustum, 0, tree);
        const auto middle = std::chrono::steady_clock::now();
        brute.clear();
        for (const std::unique_ptr<BenchElement>& element : city.elements)
            if (element->IsVisible(frustum))
                brute.push_back(element.get());
        const auto end = std::chrono::steady_clock::now();
        // These clocks take in just the queries and the clearing of their lists. The benchmark's
        // own reported time also includes the frame stepping, sorting and comparing.
        treeSeconds += std::chrono::duration<double>(middle - start).count();
        bruteSeconds += std::chrono::duration<double>(end - middle).count();
        treeFound += tree.size();
        bruteFound += brute.size();
        // The tree lists elements in cell order and the loop in creation order; sorting by address
        // makes the two lists comparable.
        std::sort(tree.begin(), tree.end());
        std::sort(brute.begin(), brute.end());
        // Counts rounds, not elements: a round with one element missing adds as much as one with
        // hundreds. Agreement throughout leaves it at 0.
        differing += tree == brute ? 0 : 1;
        pose = (pose + 1) % kPoses;
    }
    const double rounds = double(state.iterations());
    state.counters["tree_us"] = treeSeconds / rounds * 1e6;
    state.counters["brute_us"] = bruteSeconds / rounds * 1e6;
    state.counters["tree_visible"] = double(treeFound) / rounds;
    state.counters["brute_visible"] = double(bruteFound) / rounds;
    state.counters["rounds_differing"] = double(differing);
}
// 64 iterations visit each of the 64 poses once.
BENCHMARK(KdTreeVersusBruteForce)->Unit(benchmark::kMillisecond)->Iterations(64);

} // namespace

BENCHMARK_MAIN();
