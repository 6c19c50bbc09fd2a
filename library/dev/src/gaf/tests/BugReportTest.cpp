/*
 * Exercises bug reports from both sides: a Lua script creates one through the engine table and
 * reads it back, and C++ code mails one to a loopback SMTP server named in the configuration. Both
 * tests share a fixture that points TMPDIR at a folder of its own.
 */
#include "library/dev/src/gaf/BugReport.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/qal/tests/support/LoopbackServers.h"
#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class GafBugReportTest : public GAFTest::EngineFixture
{
protected:
    TST::TempDir temp;
    // Declared after temp because it needs that folder's path, and members are built in order of
    // declaration and destroyed in reverse.
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
};

TEST_F(GafBugReportTest, GenerateBugReportJoinsTheEngineTable)
{
    GAF::RegisterBugReportFunctions(engine->GetLuaObject());
    Run("report = GameEngine.GenerateBugReport() "
        "report:SetTitle('From Lua') name = report.ReportName sound = report:GetInfo('SoundDevice') "
        "product = report:GetInfo('ProductName') hasMail = type(report.SendAsEmail)");
    // A search backwards from position 0 can match at the start alone, so this tests the prefix.
    EXPECT_EQ(Text("name").rfind("report_", 0), 0u);
    EXPECT_FALSE(Text("sound").empty());
    EXPECT_EQ(Text("product"), initializer.GetTitleBar());
    EXPECT_EQ(Text("hasMail"), "function");
}

TEST_F(GafBugReportTest, MailGoesToTheConfiguredServerAndRecipient)
{
    QALTest::SmtpResponder responder;
    const std::string config = temp.WriteFile(
        "brisk.cfg", "[BugReport]\nSmtpServer=" + responder.Server() + "\nRecipient=qa@example.org\n");
    ASSERT_TRUE(initializer.GetOptions().Load(config));
    GAF::BugReport report(initializer);
    report.SetTitle("Mail road");
    EXPECT_TRUE(report.SendAsEmail());
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_NE(responder.Messages()[0].find("Subject: Mail road"), std::string::npos);
    // The recipient is looked for among the SMTP commands, which decide the delivery, and not in
    // the message text.
    bool sawRecipient = false;
    for (const std::string& command : responder.Commands())
        sawRecipient = sawRecipient || command == "RCPT TO: <qa@example.org>";
    EXPECT_TRUE(sawRecipient);
}

} // namespace
