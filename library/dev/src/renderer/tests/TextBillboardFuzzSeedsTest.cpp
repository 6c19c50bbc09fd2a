// The billboard fuzz target's seeds run in every test run, so the target
// itself is built and its inputs stay harmless without a fuzzing build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/renderer/fuzz/TextBillboardFuzz.cpp"

TEST(TextBillboardFuzzSeedsTest, EverySeedConvertsLaysOutAndDraws)
{
    // The module folder is the data folder's grandparent (tests/data may not exist).
    const std::filesystem::path module = std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path();
    const std::filesystem::path corpus = module / "fuzz" / "corpus" / "TextBillboardFuzz";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++seeds;
    }
    EXPECT_GE(seeds, 5);
    // Every setting byte, with a line of each kind of text.
    for (int settings = 0; settings < 256; ++settings) {
        const std::string input = std::string(1, char(settings)) + "ab\xD7\x90\n\xE9\n\xE2\x80\xAE";
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
}
