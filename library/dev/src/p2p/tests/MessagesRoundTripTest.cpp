/*
 * Replays the seeds of the message fuzz target through its round-trip check, cut off at every
 * possible length.
 */
#include "library/dev/src/p2p/tests/support/MessagesRoundTrip.h"

#include <dirent.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/p2p/tests/support/P2pFixtures.h"

namespace {

// A folder that cannot be opened gives an empty list; the minimum of ten seeds in the test turns
// that into a failure.
std::vector<std::string> SeedNames()
{
    std::vector<std::string> names;
    const std::string folder = std::string(LUMEN_TEST_DATA_DIR) + "/../../fuzz/corpus/MessagesFuzz";
    if (DIR* const dir = opendir(folder.c_str())) {
        while (const dirent* const entry = readdir(dir)) {
            // Skips the folder's own "." and ".." entries along with hidden files.
            if (entry->d_name[0] != '.')
                names.push_back(folder + "/" + entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

// What the fuzz target checks, on every prefix of every seed: truncated
// bodies are refused cleanly and what decodes encodes to the same value.
TEST(MessagesRoundTripTest, EveryPrefixOfEverySeedDecodesCleanlyOrNotAtAll)
{
    const std::vector<std::string> seeds = SeedNames();
    ASSERT_GE(seeds.size(), 10u);
    for (const std::string& seed : seeds) {
        SCOPED_TRACE(seed);
        std::ifstream in(seed, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty());
        // Both ends are included: a seed of 3 bytes is tried with 0, 1, 2 and 3 bytes, the last
        // being the whole body.
        for (std::size_t size = 0; size <= bytes.size(); ++size) {
            EXPECT_TRUE(P2PTEST::MessagesRoundTrip(reinterpret_cast<const std::uint8_t*>(bytes.data()), size))
                << size;
        }
    }
}

} // namespace
