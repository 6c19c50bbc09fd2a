// The player's country from fake public-address and country services.
#include "library/dev/src/gaf/GeolocationInitializer.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::RecordedRequest;

// Gives each test its own server and directory, a fresh downloader and no leftover singleton. The
// singleton remembers its country or its failure, so a test that inherited one would see the
// result of the test before it.
class GeolocationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The address service answers in XML, so the parser has to be ready before a download can
        // complete.
        ASSERT_TRUE(XML::Initialize());
        GAFTest::FreshDownloader();
        ReleaseSingleton();
    }
    void TearDown() override
    {
        // The handlers may still run: the downloader goes first.
        GAFTest::ReleaseDownloader();
        ReleaseSingleton();
        XML::Terminate();
    }

    // GetInstance takes a reference and PeekInstance takes none, so the loop releases until the
    // peek returns null. A single release could leave an instance that a component still refers
    // to.
    static void ReleaseSingleton()
    {
        while (GAF::GeolocationSingleton::PeekInstance())
            GAF::GeolocationSingleton::ReleaseInstance();
    }

    // An initializer whose configuration holds this text.
    void Configure(GAFTest::TestInitializer& initializer, const std::string& text)
    {
        // Goes through a real file in the temporary directory, so the text passes the same parser
        // as a player's configuration.
        ASSERT_TRUE(initializer.GetOptions().Load(dir.WriteFile("brisk.cfg", text)));
    }

    std::string Services(int timeOut = 10) const
    {
        // Quoted: "//" would start a comment.
        return "[Geolocation]\nWhatsMyIpUrl=\"" + server.Url("/ip") + "\"\nGeolocationUrl=\"" +
               server.Url("/country?ip=") + "\"\nTimeOut=" + std::to_string(timeOut) + "\n";
    }

    LoopbackHttpServer server;
    TST::TempDir dir;
};

} // namespace

TEST_F(GeolocationTest, CountryComesFromTheTwoServicesTrimmed)
{
    server.Route("/ip", LoopbackHttpServer::Body("<answer><ip>192.0.2.7</ip></answer>", "text/xml"));
    server.Route("/country", [this](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        // Holds the answer back for a moment, so that GetCountry below will probably find no
        // country yet and has to wait for it.
        server.Sleep(100);
        // Five bytes: a space, two letters, a carriage return and a line feed. Only the letters
        // may remain.
        response.sendBuffer(" FR\r\n", 5);
    });
    GAFTest::TestInitializer initializer;
    Configure(initializer, Services());
    GAF::GeolocationInitializer& component = initializer.GetGeolocationComponent();
    EXPECT_TRUE(component.Initialize(initializer));
    EXPECT_EQ(component.GetTimeOut(), 10);
    // Waits for the answer.
    EXPECT_EQ(GAF::GeolocationSingleton::GetInstance()->GetCountry(), "FR");
    // Gives back the reference taken by GetInstance on the line above. The instance survives
    // because another reference is still held, and the known country answers without a new
    // download.
    GAF::GeolocationSingleton::ReleaseInstance();
    EXPECT_EQ(GAF::GeolocationSingleton::PeekInstance()->GetCountry(), "FR");
    bool asked = false;
    // Searches the recorded requests for the exact one, which proves that the address from the
    // first answer was passed to the second service.
    for (const RecordedRequest& request : server.Requests())
        asked |= request.uri == "/country?ip=192.0.2.7";
    EXPECT_TRUE(asked);

    // A country once known is not asked for again.
    GAFTest::TestInitializer later;
    // A second initializer with the same URLs meets the singleton that already knows its country,
    // so the address service still counts a single request.
    Configure(later, Services());
    later.GetGeolocationComponent().Initialize(later);
    EXPECT_EQ(server.CountFor("/ip"), 1u);
}

TEST_F(GeolocationTest, WithoutTheSectionTheCountryIsNotFoundAtOnce)
{
    GAFTest::TestInitializer initializer;
    Configure(initializer, "[General]\nTitle=x\n");
    TST::LogCapture capture;
    EXPECT_TRUE(initializer.GetGeolocationComponent().Initialize(initializer));
    EXPECT_TRUE(capture.Contains("No geolocation URL, geolocation component not initialized", "INFO", "Quarrow.GAF"));
    // No download will answer: a call that waited would wait until released.
    GAF::GeolocationSingleton* const singleton = GAF::GeolocationSingleton::PeekInstance();
    // Asked on another thread so that the test can limit the wait. A direct call would hang the
    // whole run if the singleton waited for a download.
    std::future<std::string> answer = std::async(std::launch::async, [singleton] { return singleton->GetCountry(); });
    const bool atOnce = answer.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Ends a wait that is still going on. Without it, answer.get() below would block for good, as
    // would the destructor of the future.
    if (!atOnce)
        singleton->SetFailed();
    EXPECT_TRUE(atOnce) << "the country waited for a download that never starts";
    EXPECT_EQ(answer.get(), "Country not found");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(GeolocationTest, AnswerThatIsNoIpAddressNeverReachesTheCountryUrl)
{
    // Appended as it stands, this text would change the path and the query of the country request.
    // Only text that parses as an address may go into that URL.
    server.Route("/ip", LoopbackHttpServer::Body("<answer><ip>x/../../admin?steal=1#</ip></answer>", "text/xml"));
    server.Route("/country", LoopbackHttpServer::Body("FR"));
    GAFTest::TestInitializer initializer;
    Configure(initializer, Services());
    initializer.GetGeolocationComponent().Initialize(initializer);
    const std::string country = GAF::GeolocationSingleton::PeekInstance()->GetCountry();
    // Both results mean that no country was taken. Which one comes back depends on whether the
    // call was already waiting when the failure was recorded.
    EXPECT_TRUE(country.empty() || country == "Country not found") << country;
    EXPECT_EQ(server.CountFor("/country"), 0u);
}

TEST_F(GeolocationTest, EachDownloadGivesUpAfterTheTimeOut)
{
    // The answer waits until the server stops: only the time-out can end the wait.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared and captured by value because the handler can outlive the test body: it
    // sleeps until the server stops, when the locals of the test are already gone.
    server.Route("/ip", [this, answered](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        server.Sleep(120000);
        *answered = true;
        response.sendBuffer("<a><ip>192.0.2.7</ip></a>", 25);
    });
    GAFTest::TestInitializer initializer;
    // Overrides the default of 10 with 1, to keep the test short.
    Configure(initializer, Services(1));
    initializer.GetGeolocationComponent().Initialize(initializer);
    GAF::GeolocationSingleton* const singleton = GAF::GeolocationSingleton::PeekInstance();
    // The waiting call is ended by the failure: an empty country.
    EXPECT_EQ(singleton->GetCountry(), "");
    // The flag is set only after the handler's sleep, so a false value shows that the time-out
    // ended the wait and not a late answer.
    EXPECT_FALSE(*answered) << "the wait lasted until the answer";
    EXPECT_EQ(singleton->GetCountry(), "Country not found");
}

TEST_F(GeolocationTest, BlankCountryAnswerIsAFailure)
{
    server.Route("/ip", LoopbackHttpServer::Body("<a><ip>192.0.2.7</ip></a>"));
    // Nothing is left of this answer after trimming, so it has to count as a failure and not as an
    // empty but valid country.
    server.Route("/country", LoopbackHttpServer::Body(" \r\n"));
    GAFTest::TestInitializer initializer;
    Configure(initializer, Services());
    initializer.GetGeolocationComponent().Initialize(initializer);
    GAF::GeolocationSingleton* const singleton = GAF::GeolocationSingleton::PeekInstance();
    // A call that waited for the answer gets no country; one made after the
    // answer came (a busy machine) gets the failure: never a wait again.
    const std::string first = singleton->GetCountry();
    EXPECT_TRUE(first.empty() || first == "Country not found") << first;
    EXPECT_EQ(singleton->GetCountry(), "Country not found");
}

// Uses no fixture, as the answers are parsed directly without a server or a singleton. That is why
// the XML library is started and stopped here.
TEST(GeolocationAnswerTest, OnlyIpLiteralsAreTakenFromTheAddressAnswer)
{
    ASSERT_TRUE(XML::Initialize());
    struct Row
    {
        std::string answer;
        std::string ip;
    };
    // The address must stand in an "ip" element directly below the root. The first such element
    // wins and the white space around it is dropped. IPv6 comes back in its short lower-case form,
    // so 2001:DB8:0:0:0:0:0:1 becomes 2001:db8::1. Shortened IPv4, zone suffixes, host names,
    // numbers above 255, trailing text, nested elements and incomplete documents give an empty
    // string.
    const Row rows[] = {
        {"<r><ip>192.0.2.7</ip></r>", "192.0.2.7"},
        {"<r><other>1.1.1.1</other><ip>\n  198.51.100.20\t</ip><ip>10.0.0.1</ip></r>", "198.51.100.20"},
        {"<r><ip>2001:DB8:0:0:0:0:0:1</ip></r>", "2001:db8::1"},
        {"<r><ip>127.1</ip></r>", ""},
        {"<r><ip>1.2.3.4 /path</ip></r>", ""},
        {"<r><ip>fe80::1%eth0</ip></r>", ""},
        {"<r><ip>example.org</ip></r>", ""},
        {"<r><ip>256.1.1.1</ip></r>", ""},
        {"<r><ip/></r>", ""},
        {"<r><inner><ip>192.0.2.7</ip></inner></r>", ""},
        {"<ip>192.0.2.7</ip>", ""},
        {"192.0.2.7", ""},
        {"<r><ip>192.0.2.7</ip>", ""},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        EXPECT_EQ(GAF::GeolocationSingleton::ReadAddressAnswer(row.answer.data(), row.answer.size()), row.ip);
    }
    EXPECT_EQ(GAF::GeolocationSingleton::ReadCountryAnswer(" FR\r\n"), "FR");
    XML::Terminate();
}
