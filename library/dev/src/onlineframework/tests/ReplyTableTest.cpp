#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/onlineframework/testing/ReplyTable.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using JavaNET::Testing::BackEndAnswer;
using JavaNET::Testing::BackEndRequest;
using OnlineFramework::Testing::ReplyTable;

std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values)
        out += static_cast<char>(value);
    return out;
}

BackEndRequest Request(const std::string& serviceCode, std::uint8_t command, std::uint32_t correlator)
{
    BackEndRequest request;
    request.decoded = true;
    request.serviceCode = serviceCode;
    request.command = command;
    request.correlator = correlator;
    return request;
}

TEST(ReplyTableTest, ValuesAreLittleEndianAndAlignedFromTheBodyStart)
{
    struct Case
    {
        const char* row;
        std::string body;
    };
    const Case cases[] = {
        {"MNY 1 reply i32:100 i32:7", Bytes({0, 0, 0, 0, 100, 0, 0, 0, 7, 0, 0, 0})},
        {"MNY 1 reply", Bytes({0, 0, 0, 0})},
        // The version word counts: u8 at 4, the i32 at 8, the i64 at 16.
        {"MNY 1 reply u8:1 i32:-2 i64:3",
         Bytes({0, 0, 0, 0, 1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0})},
        {"MNY 1 raw u8:255 u16:258 bool:true i16:-1 u32:4294967295",
         Bytes({0xff, 0, 2, 1, 1, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"MNY 1 raw bool:false u64:18446744073709551615",
         Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff})},
        {"MNY 1 raw f32:1.5 f64:-2", Bytes({0, 0, 0xc0, 0x3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc0})},
        {"MNY 1 raw u8:9 str:\"a \\\"b\\\\\\n\" u8:1", Bytes({9, 0, 0, 0, 6, 0, 0, 0, 'a', ' ', '"', 'b', '\\', '\n', 1})},
        {"MNY 1 raw u8:1 hex:0aFF u8:2", Bytes({1, 0x0a, 0xff, 2})},
        {"MNY 1 raw str:\"\" hex:", Bytes({0, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        ReplyTable table;
        std::string error;
        ASSERT_TRUE(table.Read(c.row, "t", error)) << c.row << ": " << error;
        ASSERT_EQ(table.GetRows().size(), 1u) << c.row;
        EXPECT_EQ(table.GetRows()[0].answer.kind, BackEndAnswer::Kind::Reply) << c.row;
        EXPECT_EQ(table.GetRows()[0].answer.body, c.body) << c.row;
    }
}

TEST(ReplyTableTest, KindsDelaysAndComments)
{
    ReplyTable table;
    std::string error;
    ASSERT_TRUE(table.Read("# money\n"
                           "\n"
                           "MNY 3 error 0 12 \"Not enough money # still text\"   # a comment\r\n"
                           "  RKG 2* delay:250 silent\n"
                           "CLB 6 close\n"
                           "CLB 7 delay:0 status 503\n",
                           "m.replies", error))
        << error;
    const auto& rows = table.GetRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].line, 3);
    EXPECT_EQ(rows[0].serviceCode, "MNY");
    EXPECT_EQ(rows[0].command, 3);
    EXPECT_EQ(rows[0].answer.kind, BackEndAnswer::Kind::Error);
    EXPECT_EQ(rows[0].answer.body, BackEndAnswer::Error(0, 12, "Not enough money # still text").body);
    EXPECT_EQ(rows[1].line, 4);
    EXPECT_TRUE(rows[1].everyRequest);
    EXPECT_EQ(rows[1].answer.kind, BackEndAnswer::Kind::Silence);
    EXPECT_EQ(rows[1].answer.delayMs, 250u);
    EXPECT_EQ(rows[2].answer.kind, BackEndAnswer::Kind::CloseWithoutReply);
    EXPECT_FALSE(rows[2].everyRequest);
    EXPECT_EQ(rows[3].answer.kind, BackEndAnswer::Kind::Status);
    EXPECT_EQ(rows[3].answer.status, 503);
}

TEST(ReplyTableTest, BadRowsAreRefusedWithFileAndLine)
{
    struct Case
    {
        const char* row;
        const char* error;
    };
    const Case cases[] = {
        {"MNY 1", "r:2: a row is <SVC> <cmd> [delay:<ms>] <kind> ..."},
        {"MONEY 1 silent", "r:2: a service code is three letters or digits: MONEY"},
        {"MNY 256 silent", "r:2: a command must be a whole number from 0 to 255: 256"},
        {"MNY x* silent", "r:2: a command must be a whole number from 0 to 255: x"},
        {"MNY 1 answer", "r:2: unknown kind of answer: answer"},
        {"MNY 1 delay:x silent", "r:2: delay: must be a whole number from 0 to 65535: x"},
        {"MNY 1 delay:5", "r:2: delay: comes before the kind of answer"},
        {"MNY 1 reply i32:2147483648", "r:2: i32: must be a whole number from -2147483648 to 2147483647: 2147483648"},
        {"MNY 1 reply u8:-1", "r:2: u8: must be a whole number from 0 to 255: -1"},
        {"MNY 1 reply i32", "r:2: a value is <type>:<value>: i32"},
        {"MNY 1 reply i128:1", "r:2: unknown value type i128:"},
        {"MNY 1 reply f64:1e", "r:2: not a number: 1e"},
        {"MNY 1 reply bool:yes", "r:2: bool: takes true or false: yes"},
        {"MNY 1 reply hex:abc", "r:2: hex: takes pairs of hexadecimal digits: abc"},
        {"MNY 1 reply hex:zz", "r:2: hex: takes pairs of hexadecimal digits: zz"},
        {"MNY 1 reply str:abc", "r:2: a text must be in double quotes: abc"},
        {"MNY 1 reply str:\"a\\tb\"", "r:2: unknown escape \\t"},
        {"MNY 1 reply str:\"open", "r:2: unterminated text"},
        {"MNY 1 reply str:\"a\"\"b\"", "r:2: a text must be one word in double quotes: \"a\"\"b\""},
        {"MNY 3 error 0 12", "r:2: error takes 3 values"},
        {"MNY 3 error 0 x \"t\"", "r:2: errorCode must be a whole number from -2147483648 to 2147483647: x"},
        {"MNY 1 silent now", "r:2: silent takes 0 values"},
        {"MNY 1 status 99", "r:2: status takes an HTTP status from 100 to 599: 99"},
    };
    for (const Case& c : cases) {
        ReplyTable table;
        std::string error;
        EXPECT_FALSE(table.Read(std::string("MNY 1 raw\n") + c.row + "\nMNY 2 raw\n", "r", error)) << c.row;
        EXPECT_EQ(error, c.error) << c.row;
        EXPECT_TRUE(table.GetRows().empty()) << c.row;
    }

    TST::TempDir folder;
    ReplyTable table;
    std::string error;
    EXPECT_FALSE(table.Load(folder.Path() + "/none.replies", error));
    EXPECT_EQ(error, folder.Path() + "/none.replies: cannot be read");
}

TEST(ReplyTableTest, RequestsTakeTheFirstUnusedRowAndResendsKeepTheirs)
{
    ReplyTable table;
    std::string error;
    ASSERT_TRUE(table.Read("MNY 1 reply i32:1\n"
                           "MNY 3 reply i32:9\n"
                           "MNY 1 reply i32:2\n"
                           "MND 1* reply i32:5\n",
                           "r", error))
        << error;
    EXPECT_EQ(table.Answer(Request("MNY", 1, 10)).body, table.GetRows()[0].answer.body);
    EXPECT_EQ(table.Answer(Request("MNY", 1, 11)).body, table.GetRows()[2].answer.body);
    // The resend of the first keeps its row, though that row is used.
    EXPECT_EQ(table.Answer(Request("MNY", 1, 10)).body, table.GetRows()[0].answer.body);
    for (std::uint32_t c = 20; c < 25; ++c)
        EXPECT_EQ(table.Answer(Request("MND", 1, c)).body, table.GetRows()[3].answer.body);
    // Rows used up, or none: silence, each request named once.
    EXPECT_EQ(table.Answer(Request("MNY", 1, 12)).kind, BackEndAnswer::Kind::Silence);
    EXPECT_EQ(table.Answer(Request("MNY", 1, 12)).kind, BackEndAnswer::Kind::Silence);
    EXPECT_EQ(table.Answer(Request("RKG", 3, 13)).kind, BackEndAnswer::Kind::Silence);
    EXPECT_EQ(table.Answer(Request("MNY", 3, 14)).body, table.GetRows()[1].answer.body);
    const auto unanswered = table.GetUnanswered();
    ASSERT_EQ(unanswered.size(), 2u);
    EXPECT_EQ(unanswered[0].serviceCode, "MNY");
    EXPECT_EQ(unanswered[0].command, 1);
    EXPECT_EQ(unanswered[0].correlator, 12u);
    EXPECT_EQ(unanswered[1].serviceCode, "RKG");
    EXPECT_EQ(unanswered[1].correlator, 13u);
}

} // namespace
