// The fuzz seeds run in every test run through the fuzz bodies, so a seed
// that breaks a reader shows without a fuzzing build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#define LLVMFuzzerTestOneInput FeedFuzzInput
#include "launcher/src/fuzz/FeedFuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput ProfileFuzzInput
#include "launcher/src/fuzz/ProfileFuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput TemplateFuzzInput
#include "launcher/src/fuzz/TemplateFuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput ListFuzzInput
#include "launcher/src/fuzz/ListFuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput InterfaceFuzzInput
#include "launcher/src/fuzz/InterfaceFuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

void RunSeeds(const std::string& name, int (*body)(const uint8_t*, std::size_t))
{
    const std::string folder = std::string(LAUNCHER_FUZZ_CORPUS_DIR) + "/" + name;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
        ++count;
    }
    EXPECT_GT(count, 0) << folder;
}

TEST(FuzzSeedsTest, EverySeedGoesThroughItsReader)
{
    RunSeeds("FeedFuzz", FeedFuzzInput);
    RunSeeds("ProfileFuzz", ProfileFuzzInput);
    RunSeeds("TemplateFuzz", TemplateFuzzInput);
    RunSeeds("ListFuzz", ListFuzzInput);
    RunSeeds("InterfaceFuzz", InterfaceFuzzInput);
}

} // namespace
