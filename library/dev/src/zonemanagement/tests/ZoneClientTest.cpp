#include "zonemanagement/Client.h"

#include <gtest/gtest.h>

#include "testsupport/LogCapture.h"

namespace {

TEST(ZoneClientTest, StaleSequenceNumbersAreDroppedAndZeroAlwaysPasses)
{
    ZoneManagement::Client zone;
    zone.SetLocalAvatarId(3);
    TST::LogCapture capture;
    EXPECT_TRUE(zone.SetSequenceNumber(50, 5));
    EXPECT_FALSE(zone.SetSequenceNumber(50, 5));
    EXPECT_FALSE(zone.SetSequenceNumber(50, 4));
    EXPECT_TRUE(capture.Contains("Avatar[3] receive old sequence number 5 from avatar[50], dropping message", "DEBUG"));
    EXPECT_TRUE(zone.SetSequenceNumber(51, 5));
    EXPECT_TRUE(zone.SetSequenceNumber(50, 6));
    // 0 passes and is stored: 1 is new again.
    EXPECT_TRUE(zone.SetSequenceNumber(50, 0));
    EXPECT_TRUE(zone.SetSequenceNumber(50, 1));
    EXPECT_EQ(zone.GetSendCounter(), 0u);
    EXPECT_EQ(zone.GetP2pClient(), nullptr);
}

} // namespace
