// The proxy generator refuses a table row it cannot write, naming its line.
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/ToolRun.h"

namespace {

TST::CommandRun Generate(TST::TempDir& folder, const std::string& table)
{
    const std::string path = folder.WriteFile("table.calls", table);
    return TST::RunCommand(std::string(JAVANET_PROXYGEN) + " " + path + " " + folder.Path() + " 2>&1");
}

TEST(ProxyGeneratorTest, BadRowsAreRefusedWithTheirLine)
{
    struct Case
    {
        std::string table;
        std::string message;
    };
    const Case cases[] = {
        {"call 1 | Ping | empty | | |\n", "line 1: a service line comes first"},
        {"service Test TST\ncall 1 | Ping | 0 | S33 x | |\n", "line 2: unknown type [S33]"},
        {"service Test TST\ncall 1 | Ping | empty | | |\ncall 1 | Pong | empty | | |\n",
         "line 3: command id, call or handler repeated in service Test"},
        {"service Test TST\ncall 255 | Ping | empty | | |\n", "line 2: a command id is 0 to 254 (255 carries the errors)"},
        {"service Test TST\ncall 1 | Ping | empty | S32 x | |\n", "line 2: an empty body has no fields"},
        {"service Test TST\ncall 1 | Ping | v1 | S32 x | |\n", "line 2: the version is a number or \"empty\""},
        {"service Test TST\ncall 1 | Ping | 0 | S32 x; S32 x | |\n", "line 2: bad or repeated field name [x]"},
        {"service Test TST\ncall 1 | Ping | 0 | S32 x | Missing |\n", "line 2: unknown type [Missing]"},
        {"service Test TST\nenum Mood | Calm zero\n", "line 2: bad enumerator [Calm zero]"},
        {"service Test TS\n", "line 1: a service is a new stem and a three-letter code"},
        {"service Test TST\ncall 1 | Ping | empty | |\n",
         "line 2: call <id> | <Name> | <version or empty> | <fields> | <result> | <handler>"},
        {"service Beta BET\nrecord One = Fields\n", "line 2: record <Name> = <Form> names a form declared above"},
        {"service Beta BET\nrecord One = Alpha.Fields\n", "line 2: no form [Alpha.Fields]"},
        {"service Beta BET\nform Fields | S32 x\nrecord One | Fields inner\n",
         "line 3: [Fields] is a form: make a record of it"},
        {"service Beta BET\nform Fields | S32 x\nform Fields | S32 y\n", "line 3: bad or repeated name [Fields]"},
        {"service Beta BET collected collected\n", "line 1: a service is a new stem"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.table);
        TST::TempDir folder;
        const TST::CommandRun run = Generate(folder, row.table);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find(row.message), std::string::npos) << run.output;
    }
}

TEST(ProxyGeneratorTest, WritesAHeaderAndASourceAService)
{
    TST::TempDir folder;
    const TST::CommandRun run =
        Generate(folder, "# comment\nservice Alpha ALP\ncall 3 | Go | 0 | sequence<map<S32,string>> x | |\n"
                         "service Beta BET\ncall 0 | Stop | empty | | boolean | StopHandler\n");
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* name : {"AlphaService.h", "AlphaService.cpp", "BetaService.h", "BetaService.cpp"})
        EXPECT_TRUE(std::ifstream(folder.Path() + "/" + name).good()) << name;
    std::ifstream beta(folder.Path() + "/BetaService.h");
    const std::string text((std::istreambuf_iterator<char>(beta)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("class StopHandler : public ResultReplyHandler<BetaServiceResponseHandler, bool, "
                        "&BetaServiceResponseHandler::Stop>"),
              std::string::npos);
    EXPECT_NE(text.find("virtual void Stop(unsigned int correlator, const bool& result);"), std::string::npos);
}

TEST(ProxyGeneratorTest, CallbackServicesGetTheirClientPartAndOpaqueRecordsFailToRead)
{
    TST::TempDir folder;
    const TST::CommandRun run = Generate(folder, "service Gamma GAM callbacks\nopaque Later\n"
                                                 "call 2 | Fetch | 0 | S32 x | Later |\ncall 4 | Mark | empty | | |\n"
                                                 "service Delta DEL\ncall 1 | Go | empty | | |\n");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream header(folder.Path() + "/GammaServiceCallbacks.h");
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("unsigned int Fetch(const std::int32_t& x, const ResultCallback<Later>& resultCallback, "
                        "const ErrorCallback& errorCallback, const TimeoutCallback& timeoutCallback);"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("void Mark(unsigned int correlator) override;"), std::string::npos);
    EXPECT_TRUE(std::ifstream(folder.Path() + "/GammaServiceCallbacks.cpp").good());
    EXPECT_FALSE(std::ifstream(folder.Path() + "/DeltaServiceCallbacks.h").good());
    std::ifstream proxy(folder.Path() + "/GammaService.h");
    const std::string proxyText((std::istreambuf_iterator<char>(proxy)), std::istreambuf_iterator<char>());
    EXPECT_NE(proxyText.find("NET::Serializer::Fail(\"Read Failed: Later\");"), std::string::npos);

    for (const char* table : {"service Gamma GAM listeners\n", "service Gamma GAM\nopaque Later | S32 x\n",
                              "service Gamma GAM\nopaque Later\nrecord Later | S32 x\n"}) {
        SCOPED_TRACE(table);
        TST::TempDir other;
        EXPECT_EQ(Generate(other, table).status, 1);
    }
}

TEST(ProxyGeneratorTest, ARecordOfAnotherServiceIsNamedThroughItsHeader)
{
    TST::TempDir folder;
    const TST::CommandRun run = Generate(folder, "service Alpha ALP\nrecord Shared | S32 x\n"
                                                 "call 1 | Get | empty | | Shared |\n"
                                                 "service Omega OMG\nrecord Holder | map<S32,Alpha.Shared> byKey\n"
                                                 "call 1 | Take | 0 | sequence<Alpha.Shared> items | Holder |\n");
    EXPECT_EQ(run.status, 0) << run.output;
    std::ifstream header(folder.Path() + "/OmegaService.h");
    const std::string text((std::istreambuf_iterator<char>(header)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("#include \"javanet/AlphaService.h\""), std::string::npos) << text;
    EXPECT_NE(text.find("std::map<std::int32_t, JavaNET::AlphaService::Shared> byKey{};"), std::string::npos);
    EXPECT_NE(text.find("std::vector<JavaNET::AlphaService::Shared> items{};"), std::string::npos);
    std::ifstream own(folder.Path() + "/AlphaService.h");
    const std::string ownText((std::istreambuf_iterator<char>(own)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ownText.find("#include \"javanet/AlphaService.h\""), std::string::npos);
}

// A form is written once as a template; each record made of it, here or in
// another service, is a type of its own over it. A collected service's
// containers take the collector's allocator; the others keep the standard one.
TEST(ProxyGeneratorTest, RecordsOfOneFormAndCollectedContainers)
{
    TST::TempDir folder;
    const TST::CommandRun run = Generate(folder, "service Alpha ALP collected\n"
                                                 "call 1 | Get | 0 | sequence<S32> ids | map<S32,Omega.Thing> |\n"
                                                 "service Omega OMG\nrecord Thing = Beta.Fields\n"
                                                 "service Beta BET\nenum Kind |\n"
                                                 "form Fields | Kind kind; map<S32,S32> bonuses\n"
                                                 "record One = Fields\ncall 2 | Take | empty | | One |\n");
    ASSERT_EQ(run.status, 0) << run.output;
    auto read = [&](const char* name) {
        std::ifstream in(folder.Path() + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string beta = read("BetaService.h");
    EXPECT_NE(beta.find("template <class Record>\nstruct Fields\n"), std::string::npos) << beta;
    EXPECT_NE(beta.find("std::map<std::int32_t, std::int32_t> bonuses{};"), std::string::npos);
    EXPECT_NE(beta.find("struct One : Fields<One>\n{\n};"), std::string::npos);
    const std::string omega = read("OmegaService.h");
    EXPECT_NE(omega.find("#include \"javanet/BetaService.h\""), std::string::npos) << omega;
    EXPECT_NE(omega.find("struct Thing : JavaNET::BetaService::Fields<Thing>\n"), std::string::npos);
    const std::string alpha = read("AlphaService.h");
    EXPECT_NE(alpha.find("#include \"library/dev/src/sys/GcAllocator.h\""), std::string::npos) << alpha;
    EXPECT_NE(alpha.find("std::vector<std::int32_t, SYS::GcAllocator<std::int32_t>> ids{};"), std::string::npos);
    EXPECT_NE(alpha.find("std::map<std::int32_t, JavaNET::OmegaService::Thing, std::less<std::int32_t>, "
                         "SYS::GcAllocator<std::pair<const std::int32_t, JavaNET::OmegaService::Thing>>>& result"),
              std::string::npos);
    EXPECT_EQ(beta.find("GcAllocator"), std::string::npos);
}

} // namespace
