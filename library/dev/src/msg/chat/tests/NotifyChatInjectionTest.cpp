/*
 * Feeds stored seed files and small generated inputs to InjectIntoCommunity and expects it to
 * return true for each. Both tests share the one community kept for the process, so its listener's
 * call count carries over from input to input.
 */
#include "library/dev/src/msg/chat/tests/support/NotifyChatInjection.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The extra parentheses around the first iterator stop the line from being parsed as a function
// declaration. A file that cannot be opened yields an empty vector.
std::vector<std::uint8_t> BytesOfFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The fuzz target's seeds: main and peer streams, every command, broken bodies.
TEST(NotifyChatInjectionTest, SeedsReachNothingFromPeersButZoneLines)
{
    const std::filesystem::path corpus = std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path()
                                         .parent_path() / "fuzz/corpus/NotifyChatFuzz";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::vector<std::uint8_t> input = BytesOfFile(entry.path());
        EXPECT_TRUE(CHATTEST::InjectIntoCommunity(input.data(), input.size())) << entry.path();
        ++seeds;
    }
    // Keeps the test from passing on an empty or mostly missing corpus.
    EXPECT_GE(seeds, 20u);
    // Seeds from the main stream do reach the listeners.
    EXPECT_GT(CHATTEST::GetBoundCommunity().listener.calls, 10u);
}

TEST(NotifyChatInjectionTest, EmptyAndShortBodiesOfEveryTypeFromBothSides)
{
    // Covers selectors 0 to 22, one for each entry of the injector's type table; a longer table
    // needs a higher bound.
    for (std::uint8_t selector = 0; selector < 23; ++selector) {
        for (std::uint8_t flags : {0x00, 0x01, 0x81}) {
            for (const std::string& junk : {std::string(), std::string("\x01", 1), std::string(12, '\xff')}) {
                std::vector<std::uint8_t> input{selector, flags, 1, 0, 0, 0};
                input.insert(input.end(), junk.begin(), junk.end());
                EXPECT_TRUE(CHATTEST::InjectIntoCommunity(input.data(), input.size())) << int(selector);
            }
        }
    }
}

} // namespace
