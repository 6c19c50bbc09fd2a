/*
 * Runs the fuzz target's check as ordinary tests, so a regression shows without a fuzzer. Inputs
 * are either the stored corpus files or built here as a selector byte followed by a message body.
 * InjectIntoHandlers returns false when one of its checks fails.
 */
#include "library/dev/src/p2p/tests/support/HandlersFuzzing.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/P2pMessages.h"

namespace {

// The selector picks the handler and the side the body comes from: seven handlers times two sides
// gives 0 to 13.
std::vector<std::uint8_t> Input(std::uint8_t selector, const std::string& body)
{
    std::vector<std::uint8_t> bytes{selector};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(HandlersFuzzingTest, SeedsRunThroughEveryHandler)
{
    const std::filesystem::path corpus =
        std::filesystem::path(LUMEN_TEST_DATA_DIR).parent_path().parent_path() / "fuzz/corpus/HandlersFuzz";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string bytes = P2PTEST::ReadFixture("../../fuzz/corpus/HandlersFuzz/" + entry.path().filename().string());
        const std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
        EXPECT_TRUE(P2PTEST::InjectIntoHandlers(input.data(), input.size())) << entry.path();
        ++seeds;
    }
    // Without a minimum, an emptied corpus folder would let the test pass having checked nothing.
    EXPECT_GE(seeds, 7u);
}

TEST(HandlersFuzzingTest, APeerNamingABroadcastServerReachesNothing)
{
    P2P::DiffusionListState state("ABC");
    state.AddDiffusionList(8);
    // No member is added: the named server alone makes this state worth acting on, which is what a
    // peer must not achieve.
    state.SetBroadcastServer(99, 0x0a000002, 4300);
    NET::Data body;
    NET::Serializer::ToData(state, body);
    const std::string bytes(body.GetBytes(), body.GetSize());
    // Selector 13: the list state from a peer stream.
    const std::vector<std::uint8_t> input = Input(13, bytes);
    EXPECT_TRUE(P2PTEST::InjectIntoHandlers(input.data(), input.size()));
    // Empty and truncated bodies of every handler, from both sides.
    for (std::uint8_t selector = 0; selector < 14; ++selector) {
        // Three shapes of junk: nothing at all, one byte that ends too early, and twelve bytes
        // with every bit set.
        for (const std::string& junk : {std::string(), std::string("\x01", 1), std::string(12, '\xff')}) {
            const std::vector<std::uint8_t> one = Input(selector, junk);
            EXPECT_TRUE(P2PTEST::InjectIntoHandlers(one.data(), one.size())) << int(selector);
        }
    }
}

} // namespace
