#include "library/dev/src/qal/BugReportSmtpSender.h"

#include <string>

#include <boost/filesystem.hpp>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/qal/BugReport.h"
#include "library/dev/src/qal/tests/support/LoopbackServers.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

class BugReportSmtpSenderTest : public testing::Test
{
protected:
    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    QALTest::SmtpResponder responder;
};

TEST_F(BugReportSmtpSenderTest, TheMailCarriesTheCommentAndTheFiles)
{
    TST::LogCapture log;
    QAL::BugReport report;
    // U+2603 is beyond Latin-1; U+00E9 is not.
    report.SetTitle("Snowman \xE2\x98\x83 near the gate");
    report.SetComment("Caf\xC3\xA9 closed");
    report.SetReporterEmail("tester@example.org");
    report.AddAttachment(QAL::BugAttachment(temp.WriteFile("Game.log", "the log text"), "log", "text/plain"));
    QAL::BugReportSmtpSender sender;
    sender.SetMailServer(responder.Server());
    sender.SetRecipient("qa@example.org");
    sender.SetReport(&report);
    sender.Send();
    ASSERT_TRUE(sender.IsSent()) << log.Dump();

    const std::vector<std::string> messages = responder.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& mail = messages[0];
    EXPECT_NE(mail.find("Subject: Snowman ? near the gate"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos) << mail;
    EXPECT_NE(mail.find("quoted-printable"), std::string::npos);
    EXPECT_NE(mail.find("Caf=C3=A9 closed"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Game.log"), std::string::npos);
    // "the log text" in base64.
    EXPECT_NE(mail.find("dGhlIGxvZyB0ZXh0"), std::string::npos) << mail;
    bool sawRecipient = false;
    for (const std::string& command : responder.Commands())
        sawRecipient = sawRecipient || command == "RCPT TO: <qa@example.org>";
    EXPECT_TRUE(sawRecipient);
}

TEST_F(BugReportSmtpSenderTest, AnAttachmentThatCannotBeReadLeavesTheTextPart)
{
    TST::LogCapture log;
    const std::string path = temp.WriteFile("gone.log", "x");
    QAL::BugReport report;
    report.AddAttachment(QAL::BugAttachment(path));
    boost::filesystem::remove(path);
    QAL::BugReportSmtpSender sender;
    sender.SetMailServer(responder.Server());
    sender.SetRecipient("qa@example.org");
    sender.SetReport(&report);
    sender.Send();
    EXPECT_TRUE(sender.IsSent());
    int exceptions = 0;
    for (const TST::LogEntry& entry : log.Entries())
        exceptions += entry.level == "ERROR" && entry.message.rfind("Exception: ", 0) == 0;
    EXPECT_EQ(exceptions, 1) << log.Dump();
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_EQ(responder.Messages()[0].find("gone.log"), std::string::npos);
}

TEST_F(BugReportSmtpSenderTest, AnUnreachableServerIsLogged)
{
    TST::LogCapture log;
    QAL::BugReport report;
    QAL::BugReportSmtpSender sender;
    // A port nobody listens on: the responder's, after it closed.
    std::string server;
    {
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        server = "127.0.0.1:" + std::to_string(probe.address().port());
    }
    sender.SetMailServer(server);
    sender.SetReport(&report);
    sender.Send();
    EXPECT_FALSE(sender.IsSent());
    int failures = 0;
    for (const TST::LogEntry& entry : log.Entries())
        failures += entry.level == "ERROR" && entry.message.rfind("Could not send bug report (", 0) == 0;
    EXPECT_EQ(failures, 1) << log.Dump();

    QAL::BugReportSmtpSender nothing;
    nothing.Send();
    EXPECT_FALSE(nothing.IsSent());
}

} // namespace
