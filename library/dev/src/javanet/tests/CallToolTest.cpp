// javanet-call: one call down the proxy road to its own fake proxy service.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/ToolRun.h"

namespace {

TST::CommandRun Call(const std::string& arguments)
{
    return TST::RunCommand(std::string(JAVANET_CALL_TOOL) + " " + arguments + " 2>/dev/null");
}

TEST(CallToolTest, PrintsTheBodiesAndWhatTheListenerGot)
{
    const TST::CommandRun run = Call("CDB DeleteAllAvatarValues 5");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "body 0000000005000000\n"
                          "to-proxy 01000000000000000300000043444203080000000000000005000000\n"
                          "listener DeleteAllAvatarValues correlator 0\n");
}

TEST(CallToolTest, ErrorsRefusalsAndSilenceExitWithOne)
{
    struct Case
    {
        std::string arguments;
        std::string last;
    };
    const Case cases[] = {
        {"--silent --timeout 100 CDB DeleteAllAvatarValues 5", "listener HandleTimeout correlator 0"},
        {"--error '3,9,no such, avatar' MNY GetAvatarMoney 1", "listener HandleError correlator 0 3 9 no such, avatar"},
        {"--refuse MNY GetAvatarMoney 1",
         "listener HandleError correlator 0 255 1 refused by proxy : too many pending requests"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.arguments);
        const TST::CommandRun run = Call(row.arguments);
        EXPECT_EQ(run.status, 1);
        ASSERT_GE(run.output.size(), row.last.size() + 1);
        EXPECT_EQ(run.output.substr(run.output.size() - row.last.size() - 1), row.last + "\n");
    }
}

TEST(CallToolTest, DecodesTheResultOfACallWithAReader)
{
    const TST::CommandRun run = Call("--reply 000000000500000007000000 TCK GetResetCost");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "body \nto-proxy 01000000000000000300000054434b0200000000\n"
                          "listener GetResetCost correlator 0 result {5,7}\n");
}

TEST(CallToolTest, ArgumentsFollowTheFieldTypes)
{
    // A record of scalars as one comma list, a map as k:v pairs; the reply
    // carries the mail's id.
    const TST::CommandRun mail = Call("--reply 0000000007000000 PST CreateMail 1 2 0,0,0,hi,there,,5,true,false,false,false,false,false,-1 7:3");
    EXPECT_EQ(mail.status, 0);
    EXPECT_EQ(mail.output.substr(0, 5 + 2 * 28),
              "body 00000000010000000200000000000000000000000000000000000000");
    EXPECT_NE(mail.output.find("ffffffffffffffff0100000000000000070000000000000003000000"), std::string::npos);

    // The reply is a team result: member 1, then an empty map.
    const TST::CommandRun sequence = Call("--reply 000000000100000000000000 TNM AddTeamWithName 1 a 9,8");
    EXPECT_EQ(sequence.status, 0);
    EXPECT_EQ(sequence.output.substr(0, sequence.output.find('\n')),
              "body 00000000010000000100000061000000020000000900000008000000");
}

TEST(CallToolTest, DirectCallsGoAsHttpPostsToTheBackEnd)
{
    const TST::CommandRun reply = Call("--direct --reply 0000000001 LOY ValidatePlumoraNumber 123");
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.output, "body 0000000003000000313233\n"
                            "http POST /net/perform HTTP/1.1\n"
                            "listener ValidatePlumoraNumber correlator 1 result true\n");
    const TST::CommandRun error = Call("--direct --error 7,12,x LOY ValidatePlumoraNumber 123");
    EXPECT_EQ(error.status, 1);
    EXPECT_EQ(error.output.substr(error.output.find("listener")), "listener HandleError correlator 1 7 12 x\n");
    const TST::CommandRun silent = Call("--direct --silent --timeout 100 LOY ValidatePlumoraNumber 123");
    EXPECT_EQ(silent.status, 1);
    EXPECT_NE(silent.output.find("\nlistener HandleTimeout correlator 1\n"), std::string::npos);
    // A back end has no refusal of its own.
    EXPECT_EQ(Call("--direct --refuse LOY ValidatePlumoraNumber 123").status, 2);
}

TEST(CallToolTest, UsageErrorsExitWithTwoAndSendNothing)
{
    const char* const cases[] = {
        "XYZ Foo",
        "CDB Foo",
        "CDB DeleteAllAvatarValues",
        "CDB DeleteAllAvatarValues 5 6",
        "CDB DeleteAllAvatarValues five",
        "CDB DeleteAllAvatarValues 4294967296",
        "INV GetAllSlotsByOwnerAndActivity 1 a yes",
        "AVA ChangeAvatar 1",
        "TNM SetTournamentInstances 1 2",
        "--reply abc CDB DeleteAllAvatarValues 5",
        "--timeout 0 CDB DeleteAllAvatarValues 5",
        "--bogus CDB DeleteAllAvatarValues 5",
        "",
    };
    for (const char* arguments : cases) {
        SCOPED_TRACE(arguments);
        const TST::CommandRun run = Call(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
    }
    // The line names the problem.
    const TST::CommandRun unsupported =
        TST::RunCommand(std::string(JAVANET_CALL_TOOL) + " AVA ChangeAvatar 1 2>&1");
    const std::string line = "javanet-call: unsupported argument type\n";
    ASSERT_GE(unsupported.output.size(), line.size());
    EXPECT_EQ(unsupported.output.substr(unsupported.output.size() - line.size()), line);
}

} // namespace
