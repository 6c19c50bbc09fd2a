#include "library/dev/src/qal/BugzillaHTTPSender.h"

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/qal/BugReport.h"
#include "library/dev/src/qal/tests/support/LoopbackServers.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/Descriptors.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

const char* const kPassword = "s3cret&pass";

std::vector<std::string> openedPages;
void RecordPage(const std::string& address)
{
    openedPages.push_back(address);
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BugzillaHTTPSenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        openedPages.clear();
        QAL::BugzillaHTTPSender::SetPageOpener(&RecordPage);
        sender = QAL::BugzillaHTTPSender::GetInstance();
    }
    void TearDown() override
    {
        QAL::BugzillaHTTPSender::ReleaseInstance();
        QAL::BugzillaHTTPSender::SetPageOpener(nullptr);
    }

    // The shared file in the current directory names the stand-in.
    void Configure(const std::string& url)
    {
        temp.WriteFile("game/QA_Reporting_Config.xml",
                       "<config><url>" + url + "</url><product>Park</product><action>insert</action>"
                       "<contenttypemethod>manual</contenttypemethod><Bugzilla_login>shared</Bugzilla_login>"
                       "<empty></empty></config>");
        TST::ScopedCurrentDir inside(temp.Join("game"));
        sender->LoadConfiguration();
        sender->SetLoginAndPassword("tester@example.org", kPassword);
    }

    static void ExpectNoPassword(const TST::LogCapture& log)
    {
        for (const TST::LogEntry& entry : log.Entries()) {
            EXPECT_EQ(entry.message.find("s3cret"), std::string::npos) << entry.message;
        }
    }

    TST::TempDir temp;
    TST::ScopedEnv tmpdir{"TMPDIR", temp.Path().c_str()};
    TST::ScopedEnv dataHome{"XDG_DATA_HOME", temp.Join("data").c_str()};
    QALTest::TrackerStandIn tracker;
    QAL::BugzillaHTTPSender* sender = nullptr;
};

TEST_F(BugzillaHTTPSenderTest, PageTitlesAndEntryNumbers)
{
    std::string title;
    EXPECT_TRUE(QAL::BugzillaHTTPSender::FindPageTitle("<html><title>Bug 4711 Submitted</title>", title));
    EXPECT_EQ(title, "Bug 4711 Submitted");
    EXPECT_FALSE(QAL::BugzillaHTTPSender::FindPageTitle("<html><body>none</body>", title));
    EXPECT_FALSE(QAL::BugzillaHTTPSender::FindPageTitle("<title>open", title));
    EXPECT_EQ(QAL::BugzillaHTTPSender::ParseEntryNumber("<title>Bug 4711 Submitted</title>"), 4711u);
    EXPECT_THROW(QAL::BugzillaHTTPSender::ParseEntryNumber("<title>Bug Submitted</title>"), std::exception);
    EXPECT_THROW(QAL::BugzillaHTTPSender::ParseEntryNumber("<title>Bug 99999999999 Submitted</title>"),
                 std::exception);
}

TEST_F(BugzillaHTTPSenderTest, ConfigurationFilesAndTheStoredLogin)
{
    // The shared login never counts; without a user file nothing is configured.
    temp.WriteFile("game/QA_Reporting_Config.xml", "<config><url>http://x</url><Bugzilla_login>a</Bugzilla_login>"
                                                   "<Bugzilla_password>b</Bugzilla_password></config>");
    {
        TST::ScopedCurrentDir inside(temp.Join("game"));
        sender->LoadConfiguration();
    }
    EXPECT_EQ(sender->GetParameter("url"), "http://x");
    EXPECT_FALSE(sender->IsConfigured());

    // The fallback beside the data directory, and a user file with a clear password.
    boost::filesystem::remove(temp.Join("game/QA_Reporting_Config.xml"));
    temp.WriteFile("debug/QA_Reporting_Config.xml", "<config><url>http://fallback</url></config>");
    temp.WriteFile("data/Brisk/Bugzilla_Config.xml",
                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<config>\r\n\t<Bugzilla_login>old</Bugzilla_login>"
                   "\r\n\t<Bugzilla_password>clear</Bugzilla_password>\r\n</config>");
    {
        TST::ScopedCurrentDir inside(temp.Join("game"));
        sender->LoadConfiguration();
    }
    EXPECT_EQ(sender->GetParameter("url"), "http://fallback");
    EXPECT_EQ(sender->GetParameter("Bugzilla_password"), "clear");
    EXPECT_TRUE(sender->IsConfigured());

    // The user file keeps the login only; the password stays for the session.
    sender->SetLoginAndPassword("a<b", kPassword);
    const std::string file = ReadAll(QAL::BugzillaHTTPSender::GetUserFilePath());
    EXPECT_EQ(file, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<config>\r\n\t<Bugzilla_login>a&lt;b"
                    "</Bugzilla_login>\r\n\t<Bugzilla_password></Bugzilla_password>\r\n</config>");
    QAL::BugzillaHTTPSender::ReleaseInstance();
    sender = QAL::BugzillaHTTPSender::GetInstance();
    {
        TST::ScopedCurrentDir inside(temp.Join("game"));
        sender->LoadConfiguration();
    }
    EXPECT_EQ(sender->GetParameter("Bugzilla_login"), "a<b");
    EXPECT_EQ(sender->GetParameter("Bugzilla_password"), kPassword);

    // Broken files are no configuration.
    temp.WriteFile("data/Brisk/Bugzilla_Config.xml", "<config><Bugzilla_login>tr");
    temp.WriteFile("debug/QA_Reporting_Config.xml", "not xml");
    QAL::BugzillaHTTPSender::ReleaseInstance();
    sender = QAL::BugzillaHTTPSender::GetInstance();
    {
        TST::ScopedCurrentDir inside(temp.Join("game"));
        sender->LoadConfiguration();
    }
    EXPECT_EQ(sender->GetParameter("url"), "");
    EXPECT_EQ(sender->GetParameter("Bugzilla_login"), "");
}

TEST_F(BugzillaHTTPSenderTest, SubmittedPageGivesTheEntryNumber)
{
    TST::LogCapture log;
    Configure(tracker.Url());
    tracker.SetPages([](const std::string& path) {
        return QALTest::TrackerStandIn::Page(path == "/bugzilla/post_bug.cgi" ? "Bug 4711 Submitted" : "Attachment Submitted");
    });
    QAL::BugReport report;
    report.SetTitle("Caf\xC3\xA9 \xE2\x98\x83");
    EXPECT_EQ(sender->SubmitNewBugWithoutAttachments(report), 4711u);
    EXPECT_TRUE(log.Contains("Created bug 4711", "INFO", "Quarrow.QAL"));
    const std::vector<QALTest::TrackerStandIn::Request> requests = tracker.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].uri, "/bugzilla/post_bug.cgi");
    EXPECT_NE(requests[0].body.find("short_desc=Caf%E9%20%3F"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find("Bugzilla_password=s3cret%26pass"), std::string::npos) << requests[0].body;
    EXPECT_NE(requests[0].body.find("product=Park"), std::string::npos);
    ExpectNoPassword(log);
}

TEST_F(BugzillaHTTPSenderTest, TheConnectionToTheTrackerIsNotInheritedByStartedPrograms)
{
    Configure(tracker.Url());
    std::vector<std::set<int>> inheritable;
    tracker.SetPages([&](const std::string&) {
        // The tracker answers while the sender waits on its connection.
        inheritable.push_back(TST::InheritableSocketsConnectedTo(tracker.Port()));
        return QALTest::TrackerStandIn::Page("Bug 12 Submitted");
    });
    QAL::BugReport report;
    report.SetTitle("Sockets");
    EXPECT_EQ(sender->SubmitNewBugWithoutAttachments(report), 12u);
    ASSERT_EQ(inheritable.size(), 1u);
    EXPECT_TRUE(inheritable[0].empty());
}

TEST_F(BugzillaHTTPSenderTest, RefusedSubmissions)
{
    TST::LogCapture log;
    Configure(tracker.Url());
    QAL::BugReport report;
    struct Case
    {
        std::string page;
        std::string messageStart;
    };
    const Case cases[] = {
        {QALTest::TrackerStandIn::Page("Error"), "HTTP connection failed, Bug submission failed with bugzilla message : Error"},
        {QALTest::TrackerStandIn::Page("Bug Submitted"), "HTTP connection failed, bad lexical cast"},
        {"<html>no title</html>", "HTTP connection failed, Bug submission failed with bugzilla message : "},
    };
    for (const Case& c : cases) {
        tracker.SetPages([&c](const std::string&) { return c.page; });
        try {
            sender->SubmitNewBugWithoutAttachments(report);
            ADD_FAILURE() << c.page;
        } catch (const QAL::BugzillaException& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.messageStart, 0), 0u) << e.what();
        }
    }
    // Through the report: logged and 0.
    EXPECT_EQ(report.SendToBugzilla(), 0u);
    bool logged = false;
    for (const TST::LogEntry& entry : log.Entries())
        logged = logged || entry.message.rfind("Could not submit bug to Bugzilla: HTTP connection failed, ", 0) == 0;
    EXPECT_TRUE(logged) << log.Dump();
    ExpectNoPassword(log);
}

TEST_F(BugzillaHTTPSenderTest, ReportWithAttachmentsUploadsTwoFilesAndTheInfoArchive)
{
    TST::LogCapture log;
    Configure(tracker.Url());
    tracker.SetPages([](const std::string& path) {
        return QALTest::TrackerStandIn::Page(path == "/bugzilla/post_bug.cgi" ? "Bug 12 Submitted" : "Attachment 3 Submitted");
    });
    QAL::BugReport report;
    report.AddAttachment(QAL::BugAttachment(temp.WriteFile("a.txt", "alpha"), "first", "text/plain"));
    report.AddAttachment(QAL::BugAttachment(temp.WriteFile("Game.log", "log"), "log", "text/plain", true));
    report.AddAttachment(QAL::BugAttachment(temp.WriteFile("b.png", "PNG"), "second", "image/png"));
    EXPECT_TRUE(report.AppendInBugzilla(12));
    const std::vector<QALTest::TrackerStandIn::Request> requests = tracker.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.uri, "/bugzilla/attachment.cgi");
        EXPECT_FALSE(request.chunked);
        EXPECT_EQ(request.contentLength, static_cast<long long>(request.body.size()));
        EXPECT_EQ(request.contentType.rfind("multipart/form-data", 0), 0u);
        EXPECT_NE(request.body.find("name=\"bugid\"\r\n\r\n12\r\n"), std::string::npos);
    }
    EXPECT_NE(requests[0].body.find("alpha"), std::string::npos);
    EXPECT_NE(requests[0].body.find("Additional information"), std::string::npos);
    EXPECT_NE(requests[1].body.find("PNG"), std::string::npos);
    EXPECT_EQ(requests[1].body.find("Additional information"), std::string::npos);
    EXPECT_NE(requests[2].body.find("name=\"description\"\r\n\r\nInfo\r\n"), std::string::npos);
    EXPECT_NE(requests[2].body.find("application/zip"), std::string::npos);
    EXPECT_NE(requests[2].body.find("_info.zip"), std::string::npos);
    ASSERT_EQ(openedPages.size(), 1u);
    EXPECT_EQ(openedPages[0], tracker.Url() + "/show_bug.cgi?id=12");
    EXPECT_TRUE(log.Contains("Attached first to bug 12", "INFO"));
    ExpectNoPassword(log);
}

TEST_F(BugzillaHTTPSenderTest, LoginCheckAndItsErrorsKeepThePasswordOut)
{
    TST::LogCapture log;
    Configure(tracker.Url());
    tracker.SetPages([](const std::string&) { return QALTest::TrackerStandIn::Page("Bugzilla Main Page"); });
    EXPECT_TRUE(sender->AreLoginAndPasswordValid());
    ASSERT_EQ(tracker.Requests().size(), 1u);
    EXPECT_EQ(tracker.Requests()[0].method, "GET");
    EXPECT_NE(tracker.Requests()[0].uri.find("Bugzilla_password=s3cret%26pass"), std::string::npos);
    tracker.SetPages([](const std::string&) { return QALTest::TrackerStandIn::Page("Log in"); });
    EXPECT_FALSE(sender->AreLoginAndPasswordValid());

    std::string closed;
    {
        Poco::Net::ServerSocket probe(Poco::Net::SocketAddress("127.0.0.1", 0));
        closed = "http://127.0.0.1:" + std::to_string(probe.address().port()) + "/s3cret";
    }
    Configure(closed);
    EXPECT_FALSE(sender->AreLoginAndPasswordValid());
    EXPECT_THROW(sender->SubmitNewBugWithoutAttachments(QAL::BugReport()), QAL::BugzillaException);
    bool logged = false;
    for (const TST::LogEntry& entry : log.Entries())
        logged = logged || entry.message.rfind("Exception: ", 0) == 0;
    EXPECT_TRUE(logged);
    ExpectNoPassword(log);
}

TEST_F(BugzillaHTTPSenderTest, LuaSideCannotReadThePassword)
{
    Configure(tracker.Url());
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create();
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    sender->RegisterLuaMethods(table);
    state->GetGlobals().SetObject("Bugzilla", table);
    ASSERT_EQ(state->DoString("login = Bugzilla:GetParameter('Bugzilla_login') "
                              "password = Bugzilla:GetParameter('Bugzilla_password')"),
              0);
    EXPECT_EQ(std::string(state->GetGlobals()["login"].GetString()), "tester@example.org");
    EXPECT_EQ(std::string(state->GetGlobals()["password"].GetString()), "");
    EXPECT_NE(state->DoString("Bugzilla:SetLoginAndPassword(1, 2)"), 0);
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
