/*
 * Checks the match message readers and writers against bodies laid out field by field with
 * BodyBuilder. A body is wrapped in a packet, read back by its index there, and the decoded struct
 * is compared with the expected values; written bodies are compared as hex, so padding counts too.
 * Malformed bodies go through ReadFailure, which turns the serializer's exception into text. The
 * tests share no fixture, so they can run in any order.
 */
#include "library/dev/src/nfw/MatchMessages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/nfw/testing/BodyBuilder.h"

namespace {

using NFWTEST::BodyBuilder;
using NFWTEST::Packet;
namespace Common = NFW::Common;
namespace Client = NFW::Client;

// Makes the body the sole entry of a packet, which is why the readers below are given index 0.
NET::Message One(std::uint8_t code, const NET::Data& body)
{
    return Packet({{code, body}});
}

// Catches the serializer's exception only; any other type escapes and fails the test. The callers'
// lambdas drop the reader's bool result, so what is compared is the thrown text and not a return
// value of false.
std::string ReadFailure(const std::function<void()>& read)
{
    try {
        read();
    } catch (const NET::Serializer::Exception& exception) {
        return exception.what();
    }
    return "";
}

TEST(MatchMessagesTest, EntryIsWrittenAsVersionTwoInSixteenBytesAndReadByItsVersion)
{
    // Four 32-bit fields of four bytes each make the 16 bytes: version 2, avatarId 42, entryValue
    // 3, entryExtra 0.
    const NET::Data written = Common::WriteEntry({42, 3, 0});
    EXPECT_EQ(NFWTEST::ToHex(written), NFWTEST::ToHex(BodyBuilder().U32(2).U32(42).U32(3).U32(0).Build()));
    EXPECT_EQ(written.GetSize(), 16u);

    struct Row
    {
        const char* name;
        NET::Data body;
        std::uint32_t entryValue;
    };
    // The 9s sit where a later version would keep its fields. A reader that ignored the version
    // would return them: the v0 row must give entryValue 0 and the v1 row entryExtra 0, not 9.
    const Row rows[] = {
        {"v0 gives the id only", BodyBuilder().U32(0).U32(42).U32(9).U32(9).Build(), 0},
        {"v1 adds entryValue", BodyBuilder().U32(1).U32(42).U32(3).U32(9).Build(), 3},
        {"v2", written, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with ones so that a field missing from the body's version has to be reset by the
        // reader, not just left alone.
        Common::EntryBody entry{1, 1, 1};
        ASSERT_TRUE(Common::ReadEntry(One(Client::kEntryMessage, row.body), 0, entry));
        EXPECT_EQ(entry.avatarId, 42u);
        EXPECT_EQ(entry.entryValue, row.entryValue);
        EXPECT_EQ(entry.entryExtra, 0u);
    }
    Common::EntryBody entry;
    // Version 1 promises an entryValue after the id, but the body ends at eight bytes, so the
    // third U32 fails.
    EXPECT_EQ(ReadFailure([&] { Common::ReadEntry(One(69, BodyBuilder().U32(1).U32(42).Build()), 0, entry); }),
              "Read Failed: U32");
    // The explicit size 2 keeps the zero byte. Two bytes are too few for the four-byte version,
    // which is reported with a message of its own.
    EXPECT_EQ(ReadFailure([&] { Common::ReadEntry(One(69, NET::Data(2, "\1\0")), 0, entry); }),
              "Read Failed: Version not found");
}

TEST(MatchMessagesTest, AbortReadsByVersionAndAReasonCutShortFails)
{
    const NET::Data written = Common::WriteAbort({42, 1, true});
    EXPECT_EQ(NFWTEST::ToHex(written), NFWTEST::ToHex(BodyBuilder().U32(2).U32(42).S32(1).Bool(true).Build()));

    // Preset to values that a version 0 body does not carry: after the read, exitReason must be 0
    // and mustReinitGame false.
    Common::AbortBody abort{9, 9, true};
    ASSERT_TRUE(Common::ReadAbort(One(Client::kAbortMessage, BodyBuilder().U32(0).U32(42).Build()), 0, abort));
    EXPECT_EQ(abort.avatarId, 42u);
    EXPECT_EQ(abort.exitReason, 0);
    EXPECT_FALSE(abort.mustReinitGame);

    ASSERT_TRUE(Common::ReadAbort(One(219, written), 0, abort));
    EXPECT_EQ(abort.exitReason, 1);
    EXPECT_TRUE(abort.mustReinitGame);

    // A v1 body that ends two bytes into the reason.
    const NET::Data cut = BodyBuilder().U32(1).U32(42).U16(1).Build();
    // The body holds 4 + 4 + 2 = 10 bytes, and the signed reason needs four bytes from offset 8.
    EXPECT_EQ(ReadFailure([&] { Common::ReadAbort(One(219, cut), 0, abort); }), "Read Failed: S32");
}

TEST(MatchMessagesTest, FixedLayoutsPlaceTheirPadding)
{
    // StartingStatus: 32 bytes, timeoutDate at 24 after four padding bytes.
    NET::Data status = BodyBuilder().U32(0).U32(4).U32(3).U32(2).U32(1).U64(0x0102030405060708ULL).Build();
    ASSERT_EQ(status.GetSize(), 32u);
    // Numbers are little-endian, so the lowest byte of the date, 0x08, comes first at offset 24.
    EXPECT_EQ(static_cast<unsigned char>(status.GetBytes()[24]), 0x08);
    Common::StartingStatus startingStatus;
    ASSERT_TRUE(Common::ReadStartingStatus(One(Client::kStartingStatusMessage, status), 0, startingStatus));
    EXPECT_EQ(startingStatus.numWantedPlayers, 4u);
    EXPECT_EQ(startingStatus.numSpectators, 1u);
    EXPECT_EQ(startingStatus.timeoutDate, 0x0102030405060708ULL);

    // HighScoreInserted: three booleans, one padding byte, oldScore at 8.
    const NET::Data score =
        BodyBuilder().U32(0).Bool(true).Bool(false).Bool(true).S32(-5).S32(12).S32(3).String("TIME").Build();
    // -5 is 0xfffffffb, whose lowest byte 0xfb is stored first. The cast matters where char is
    // signed, since the byte would otherwise compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(score.GetBytes()[8]), 0xfb);
    JavaNET::HighScoreService::ScoreInfo info;
    ASSERT_TRUE(Common::ReadHighScoreInserted(One(Client::kHighScoreInsertedMessage, score), 0, info));
    EXPECT_TRUE(info.alreadyHasPersonalHighScore);
    EXPECT_FALSE(info.hasImprovedPersonalHighScore);
    EXPECT_TRUE(info.isInHallOfFame);
    EXPECT_EQ(info.oldScore, -5);
    EXPECT_EQ(info.newScore, 12);
    EXPECT_EQ(info.worldRank, 3);
    EXPECT_EQ(info.scoreType, "TIME");
    // Writing back what was just read must reproduce every byte, the padding after the booleans
    // included.
    EXPECT_EQ(NFWTEST::ToHex(Common::WriteHighScoreInserted(info)), NFWTEST::ToHex(score));

    // Start: the date at 8.
    Common::StartBody start;
    // The leading 5 does not make the read fail. Version and id fill the first eight bytes, so the
    // date needs no padding.
    ASSERT_TRUE(Common::ReadStart(One(Client::kStartMessage, BodyBuilder().U32(5).U32(42).U64(777).Build()), 0, start));
    EXPECT_EQ(start.avatarId, 42u);
    EXPECT_EQ(start.dateToStart, 777u);

    EXPECT_EQ(NFWTEST::ToHex(Common::WriteReady(42)), NFWTEST::ToHex(BodyBuilder().U32(0).U32(42).Build()));
    // The date does not fit in 32 bits, so a reader or writer that narrowed it would be caught.
    const Common::Trick trick{42, 0x1122334455ULL, 6};
    const NET::Data trickBody = Common::WriteTrick(trick);
    EXPECT_EQ(NFWTEST::ToHex(trickBody), NFWTEST::ToHex(BodyBuilder().U32(0).U32(42).U64(0x1122334455ULL).U32(6).Build()));
    Common::Trick read;
    ASSERT_TRUE(Common::ReadTrick(One(Client::kTrickMessage, trickBody), 0, read));
    EXPECT_EQ(read.date, trick.date);
    EXPECT_EQ(read.trickId, 6u);
}

TEST(MatchMessagesTest, ActionBodyIsTheTypeByteAndAPayloadOfItsOwn)
{
    // The 64-bit field is aligned, so the payload takes 4 + 4 padding + 8 = 16 bytes and the whole
    // body 17.
    const NET::Data payload = BodyBuilder().U32(0).U64(5).Build();
    const NET::Data body = Common::WriteAction(3, payload);
    ASSERT_EQ(body.GetSize(), payload.GetSize() + 1);
    EXPECT_EQ(body.GetBytes()[0], 3);

    Common::ActionBody action;
    ASSERT_TRUE(Common::ReadAction(One(Client::kActionMessage, body), 0, action));
    EXPECT_EQ(action.type, 3);
    EXPECT_EQ(NFWTEST::ToHex(action.payload), NFWTEST::ToHex(payload));
    // Decodable in place: the payload does not start one byte into the body.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(action.payload.GetBytes()) % 8, 0u);

    // A type byte with nothing after it is a complete action with an empty payload; only a body
    // lacking the type byte fails.
    ASSERT_TRUE(Common::ReadAction(One(65, NET::Data(1, "\7")), 0, action));
    EXPECT_EQ(action.type, 7);
    EXPECT_EQ(action.payload.GetSize(), 0u);
    EXPECT_EQ(ReadFailure([&] { Common::ReadAction(One(65, NET::Data()), 0, action); }), "Read Failed: U8");
}

TEST(MatchMessagesTest, GameStatisticsGoOutForOneAvatarAndComeInForAll)
{
    Common::GameStatistics mine;
    mine.avatarId = 42;
    mine.values = {2, 5};
    EXPECT_EQ(NFWTEST::ToHex(Common::WriteGameStatistics(mine)),
              NFWTEST::ToHex(BodyBuilder().U32(0).U32(42).U32(2).F32(2).F32(5).Bool(false).Build()));

    Common::AfterMatchGameStatistics all;
    // Plants an entry that the body does not contain. Reading a count of zero must remove it, so
    // the reader replaces the map and does not merge into it.
    all.statistics[1].avatarId = 99;
    ASSERT_TRUE(Common::ReadGameStatistics(One(Client::kGameStatisticsMessage, BodyBuilder().U32(0).U32(0).Build()),
                                           0, all));
    EXPECT_TRUE(all.statistics.empty());

    // Each entry gives its map key, then the avatarId again, the number of values, the values and
    // the timeout flag. That is why 7 and 42 each appear twice.
    const NET::Data two = BodyBuilder()
                              .U32(0)
                              .U32(2)
                              .U32(7).U32(7).U32(1).F32(1.5f).Bool(true)
                              .U32(42).U32(42).U32(0).Bool(false)
                              .Build();
    ASSERT_TRUE(Common::ReadGameStatistics(One(212, two), 0, all));
    ASSERT_EQ(all.statistics.size(), 2u);
    EXPECT_TRUE(all.statistics[7].isFromTimeOut);
    EXPECT_EQ(all.statistics[7].values, std::vector<float>{1.5f});
    EXPECT_EQ(NFWTEST::ToHex(Common::WriteAfterMatchGameStatistics(all)), NFWTEST::ToHex(two));

    // A count beyond the entries present fails on the first missing one.
    EXPECT_EQ(ReadFailure([&] { Common::ReadGameStatistics(One(212, BodyBuilder().U32(0).U32(1000000).Build()), 0, all); }),
              "Read Failed: U32");
    // Here the count itself is cut to two bytes, and the error names the container. In the case
    // before, the count was readable and the first entry's key was missing, hence U32.
    EXPECT_EQ(ReadFailure([&] { Common::ReadGameStatistics(One(212, BodyBuilder().U32(0).U16(1).Build()), 0, all); }),
              "Read Failed: std::map");
}

TEST(MatchMessagesTest, ReadersAddressTheirOwnEntryByIndex)
{
    // The index counts all entries of the packet, not those of one message type: the entry message
    // is at 1 and the action at 2.
    const NET::Message packet = Packet({{Client::kReadyMessage, Common::WriteReady(1)},
                                        {Client::kEntryMessage, Common::WriteEntry({42, 3, 0})},
                                        {Client::kActionMessage, NET::Data(1, "\2")}});
    Common::EntryBody entry;
    ASSERT_TRUE(Common::ReadEntry(packet, 1, entry));
    EXPECT_EQ(entry.avatarId, 42u);
    EXPECT_EQ(entry.entryValue, 3u);
    Common::ActionBody action;
    ASSERT_TRUE(Common::ReadAction(packet, 2, action));
    EXPECT_EQ(action.type, 2);

    // Index 3 is one past the last entry. The reader returns false without throwing and leaves the
    // output as it was, which the fives make visible.
    entry = Common::EntryBody{5, 5, 5};
    EXPECT_FALSE(Common::ReadEntry(packet, 3, entry));
    EXPECT_EQ(entry.avatarId, 5u);
    EXPECT_FALSE(Common::ReadAction(packet, 3, action));
    Common::RankingAndAttributeMessage ranking;
    EXPECT_FALSE(Common::ReadRankingAndAttribute(packet, 3, ranking));
    Common::AfterMatchGameStatistics statistics;
    // With no entries at all, index 0 is already past the end.
    EXPECT_FALSE(Common::ReadGameStatistics(Packet({}), 0, statistics));
}

TEST(MatchMessagesTest, CatalogueNamesTheMatchMessages)
{
    const NET::MessageDescriptions& catalogue = NET::MessageDescriptions::GetInstance();
    // Searches for a fragment only, so the text around the name may change without breaking the
    // test.
    EXPECT_NE(catalogue.Describe(Client::kKeepAliveMessage).find("[Sport] KeepAliveCommand"), std::string::npos);
    EXPECT_NE(catalogue.Describe(Client::kStartingStatusMessage).find("[Sport] Sport Starting Status"),
              std::string::npos);
    EXPECT_NE(catalogue.Describe(Client::kStartLoadMessage).find("StartLoadMessage"), std::string::npos);
}

} // namespace
