// The censorship fuzz seeds run through the same body in every test run, so
// a seed that breaks the filter shows without a fuzzing build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../fuzz/CensorshipFuzz.cpp"

namespace {

TEST(FuzzSeedsTest, CensorshipSeedsFilter)
{
    std::vector<std::string> seeds;
    // The module has no test data folder: its parent names the sources.
    const std::filesystem::path corpus =
        std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path() / "fuzz/corpus/CensorshipFuzz";
    for (const auto& entry : std::filesystem::directory_iterator(corpus))
        seeds.push_back(entry.path().string());
    ASSERT_FALSE(seeds.empty());
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        std::ifstream in(seed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace
