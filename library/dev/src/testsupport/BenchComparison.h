#pragma once
// What the side-by-side benchmarks share: each side sampled in turn and the
// best sample of each kept, so that a busy moment of the machine favours
// neither; the ratio is raw time over ours.
#include <chrono>
#include <functional>

namespace TST {

struct Comparison
{
    double ours = 1e30;
    double raw = 1e30;
};

// Seconds a call of `work`, over `rounds` calls in a row.
inline double TimePerCall(const std::function<void()>& work, int rounds)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

} // namespace TST
