/*
 * Checks the game-type converter from number to name and back, with the fallbacks for input it has
 * no row for.
 */
#include <gtest/gtest.h>

#include "arbor/src/client/AlpenaNetworkEnumsConverter.h"

namespace {

using Arbor::Common::Alpena::AlpenaNetworkEnumsConverter;

TEST(AlpenaEnumsConverter, KindsAndNamesBothWays)
{
    const AlpenaNetworkEnumsConverter& converter = AlpenaNetworkEnumsConverter::GetInstance();
    // Compares addresses, so both calls must hand out the one shared instance.
    EXPECT_EQ(&converter, &AlpenaNetworkEnumsConverter::GetInstance());
    EXPECT_EQ(converter.GameTypeToString(7), "TimeChallenge");
    EXPECT_EQ(converter.StringToGameType("TimeChallenge"), 7);
    EXPECT_EQ(converter.GameTypeToString(1), "Downhill");
    EXPECT_EQ(converter.StringToGameType("TimeTrial"), 2);
    // No name: the first row; an unknown or differently cased name: 0.
    EXPECT_EQ(converter.GameTypeToString(3), "SuperG");
    // A negative number takes the same fallback as 3.
    EXPECT_EQ(converter.GameTypeToString(-1), "SuperG");
    EXPECT_EQ(converter.StringToGameType("downhill"), 0);
    EXPECT_EQ(converter.StringToGameType(""), 0);
}

} // namespace
