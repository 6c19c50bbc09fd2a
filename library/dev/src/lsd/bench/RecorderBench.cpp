// A video recording converts every presented 1280 x 720 BGRA frame to YUV
// 4:2:0 on the loop thread: the recorder's conversion against libswscale's
// BGRA to YUV420P conversion of the same frame.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "library/dev/src/lsd/Recorder.h"

namespace {

// Both sizes are even, so the halved chroma planes of 640 x 360 cover the frame without a
// remainder.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A fixed pattern, so both rows convert identical bytes. Values wrap at 256: byte 37 is 259 and
// becomes 3, while byte 4096 is 28673 and becomes 1, so the pattern shifts by one every 4096
// bytes.
std::vector<uint8_t> Frame()
{
    std::vector<uint8_t> bgra(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = uint8_t(i * 7 + i / 4096);
    return bgra;
}

void RecorderConversion(benchmark::State& state)
{
    // The frame and planes are allocated outside the timed loop, which leaves only the conversion
    // in the figure.
    const std::vector<uint8_t> bgra = Frame();
    std::vector<uint8_t> y(size_t(kWidth) * kHeight);
    std::vector<uint8_t> u(size_t(kWidth / 2) * (kHeight / 2));
    std::vector<uint8_t> v(u.size());
    for (auto _ : state) {
        // Pitches are bytes a row: 5120 for BGRA, 1280 for Y, 640 for U and V.
        LSD::ConvertBgraToYuv420(bgra.data(), kWidth * 4, kWidth, kHeight, y.data(), kWidth, u.data(), kWidth / 2,
                                 v.data(), kWidth / 2);
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(u.data());
    }
}
BENCHMARK(RecorderConversion)->Unit(benchmark::kMicrosecond);

void SwscaleConversion(benchmark::State& state)
{
    const std::vector<uint8_t> bgra = Frame();
    std::vector<uint8_t> y(size_t(kWidth) * kHeight);
    std::vector<uint8_t> u(size_t(kWidth / 2) * (kHeight / 2));
    std::vector<uint8_t> v(u.size());
    // Source and target sizes match, so only the pixel format changes. The context is made once,
    // before timing starts.
    SwsContext* const context = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGRA, kWidth, kHeight, AV_PIX_FMT_YUV420P,
                                               SWS_POINT, nullptr, nullptr, nullptr);
    const uint8_t* const source[] = {bgra.data()};
    const int sourcePitch[] = {kWidth * 4};
    uint8_t* const target[] = {y.data(), u.data(), v.data()};
    const int targetPitch[] = {kWidth, kWidth / 2, kWidth / 2};
    for (auto _ : state) {
        // Starting at row 0 with kHeight rows hands over the whole frame as one slice.
        sws_scale(context, source, sourcePitch, 0, kHeight, target, targetPitch);
        benchmark::DoNotOptimize(y.data());
        benchmark::DoNotOptimize(u.data());
    }
    sws_freeContext(context);
}
BENCHMARK(SwscaleConversion)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
