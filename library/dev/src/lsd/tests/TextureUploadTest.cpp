/*
 * Uploads textures over HTTP to a local server and checks the request, the log and the queue. A
 * fake display texture returns a text describing the region asked for, so the length of the body
 * reveals the path and rectangle used. The first fixture runs an upload task directly on the
 * test's thread; the second puts uploads through the asynchronous uploader and its worker. Both
 * look textures up by name in the shared texture handler, so textures are registered before an
 * upload and removed after the uploader has ended.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/gaf/tests/support/DownloadTestSupport.h"
#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/lsd/AsyncTextureUploader.h"
#include "library/dev/src/lsd/UploadTask.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using GAFTest::LoopbackHttpServer;
using GAFTest::RecordedRequest;
using TST::LogCapture;

// Writes its rectangle and the file name instead of real PNG bytes, so the
// body shows what was asked of the display texture.
class RegionTexture : public DPY::CountingTexture
{
public:
    using CountingTexture::CountingTexture;
    std::unique_ptr<SYS::ByteBuffer> SaveRegionToBuffer(const std::string& path, uint32_t x, uint32_t y,
                                                        uint32_t width, uint32_t height) override
    {
        // For the Face texture this gives "Face.png 2,3 16x8", which is 17 characters.
        const std::string text = path + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                                 std::to_string(width) + "x" + std::to_string(height);
        return std::make_unique<SYS::ByteBuffer>(text.begin(), text.end());
    }
};

// Records the bodies and how many requests were in the handler at once.
struct UploadSink
{
    // Guards the lists, which the handler fills while a test may be reading them. The two counters
    // are atomic and need no lock.
    std::mutex mutex;
    std::vector<std::string> bodies;
    std::vector<std::string> names;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    unsigned delayMs = 0;

    // The handler keeps a pointer to the sink and a reference to the server, so both must live as
    // long as requests can arrive.
    LoopbackHttpServer::Handler Handler(LoopbackHttpServer& server)
    {
        return [this, &server](const RecordedRequest& recorded, Poco::Net::HTTPServerResponse& response) {
            const int now = ++inside;
            // Raises mostInside to now unless it is already as high. A failed exchange reloads
            // seen with the current value, so the loop ends either when this thread has stored its
            // count or when another has stored one at least as large.
            int seen = mostInside;
            while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
            }
            // Holding the request here gives overlapping uploads time to show up in the counters.
            if (delayMs)
                server.Sleep(delayMs);
            {
                std::lock_guard<std::mutex> guard(mutex);
                names.push_back(recorded.Header("TextureName"));
            }
            // Counted out before the response is sent. Otherwise the client could finish, start
            // its next upload and enter the handler while this one still counted, and strictly
            // sequential uploads would look like two at once.
            --inside;
            response.setContentLength(0);
            response.send();
        };
    }
};

class TextureUploadTest : public ::testing::Test
{
protected:
    TextureUploadTest() : sheet("sheet") {}

    void SetUp() override
    {
        // The tests talk to a loopback address, so a proxy configured on the machine must not come
        // between. TearDown sets it back.
        LSD::UploadTask::SetIgnoreHttpProxy(true);
        GUI::TextureHandler::GetInstance();
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName("Face");
        // Corners given right to left: the size is their distance.
        properties->SetRectangle(18.0f, 3.0f, 2.0f, 11.0f);
        // The corners (18, 3) and (2, 11) give an origin of 2,3, the smaller of each coordinate,
        // and a size of 18 - 2 = 16 by 11 - 3 = 8.
        face = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(face);
    }
    void TearDown() override
    {
        // Unregistered before it is deleted, so the handler holds no dangling pointer, and while
        // the handler still exists.
        GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(face);
        delete face;
        GUI::TextureHandler::ReleaseInstance();
        LSD::UploadTask::SetIgnoreHttpProxy(false);
    }

    // Runs the whole upload before returning, so callers can check the log and the server's
    // requests at once without waiting.
    static void Upload(const std::string& name, const std::string& address,
                       const std::map<std::string, std::string>& cookies = {})
    {
        LSD::UploadTask task(name, address);
        task.GetCookies() = cookies;
        task.Upload();
    }

    // The face texture points at this sheet, so the sheet must outlive it; TearDown deletes the
    // face before the members go.
    RegionTexture sheet;
    GUI::Texture* face = nullptr;
    LoopbackHttpServer server;
};

TEST_F(TextureUploadTest, PostsThePngOfTheRectangleWithItsNameAndCookiesNeverLogged)
{
    // The recorded request keeps no body: its length shows what was written.
    server.Route("/textures/up", LoopbackHttpServer::Status(200));
    LogCapture log;
    // The route is registered without the query, yet the query must still arrive as part of the
    // request's address.
    Upload("Face", server.Url("/textures/up?user=7"), {{"JSESSIONID", "secret-session"}, {"lang", "fr"}});

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.uri, "/textures/up?user=7");
    EXPECT_EQ(request.Header("Content-Type"), "image/png");
    EXPECT_EQ(request.Header("TextureName"), "Face");
    // The length is computed from the text the fake texture writes, so a wrong origin or size with
    // another number of digits would show here.
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(std::string("Face.png 2,3 16x8").size()));
    EXPECT_EQ(request.cookies.size(), 2u);
    EXPECT_EQ(request.cookies.at("JSESSIONID"), "secret-session");
    EXPECT_EQ(log.Count("Upload of texture Face successful", "INFO"), 1);
    // The cookie value did reach the server, as checked above, but it must not appear at any log
    // level.
    EXPECT_EQ(log.Dump().find("secret-session"), std::string::npos);
}

TEST_F(TextureUploadTest, NoCookieHeaderWithoutCookies)
{
    server.Route("/up", LoopbackHttpServer::Status(200));
    Upload("Face", server.Url("/up"));
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // An empty cookie map must leave the header out altogether, not send an empty one.
    EXPECT_FALSE(requests[0].HasHeader("Cookie"));
    EXPECT_TRUE(requests[0].cookies.empty());
}

TEST_F(TextureUploadTest, AnErrorStatusIsLoggedOnceWithItsReasonAndNotRetried)
{
    server.Route("/up", [](const RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
        response.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_INTERNAL_SERVER_ERROR);
        response.setContentLength(0);
        response.send();
    });
    LogCapture log;
    Upload("Face", server.Url("/up"));
    // The server answers with an error each time it is asked, so a count of one shows that no
    // second attempt was made.
    EXPECT_EQ(server.CountFor("/up"), 1u);
    EXPECT_EQ(log.Count("Upload of texture Face failed. Error code [500] [Internal Server Error]", "ERROR"), 1);
}

TEST_F(TextureUploadTest, AnUnknownTextureWithoutImageSendsNothing)
{
    server.Route("/up", LoopbackHttpServer::Status(200));
    LogCapture log;
    // No display: the fallback texture has no display texture either.
    Upload("NoSuchTexture", server.Url("/up"));
    // The route would have answered 200, so zero requests means the upload ended before sending,
    // when no image could be made.
    EXPECT_EQ(server.CountFor("/up"), 0u);
    EXPECT_EQ(log.Count("Could not write texture NoSuchTexture as PNG in memory", "ERROR"), 1);
}

TEST_F(TextureUploadTest, OnlyHttpAndVerifiedHttpsAreAccepted)
{
    server.Route("/up", LoopbackHttpServer::Status(200));
    const std::string port = std::to_string(server.Port());
    // https to a server that answers in plain HTTP fails its handshake: a
    // plain session is never used in its place.
    GAFTest::RawHttpServer plain("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    // Only the first four characters are replaced, turning http into https and leaving the host
    // and port as they are.
    std::string https = plain.Url("/up");
    https.replace(0, 4, "https");
    // The ftp address carries the port of the real server, so code that ignored the scheme would
    // reach it and be counted after the loop. The last entry is an address that cannot be parsed.
    for (const std::string& address : {"ftp://127.0.0.1:" + port + "/up", std::string("file:///etc/passwd"), https,
                                       std::string("http://[bad")}) {
        SCOPED_TRACE(address);
        LogCapture log;
        Upload("Face", address, {{"JSESSIONID", "secret-session"}});
        // Asserted, because the next lines read the first entry. The capture is made anew for each
        // address, so one entry means one message per attempt.
        ASSERT_EQ(log.Entries().size(), 1u) << log.Dump();
        EXPECT_EQ(log.Entries()[0].level, "ERROR");
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix check; the rest of the message depends on the failure.
        EXPECT_EQ(log.Entries()[0].message.rfind("Exception while uploading texture Face: ", 0), 0u);
        EXPECT_EQ(log.Dump().find("secret-session"), std::string::npos);
    }
    EXPECT_EQ(server.CountFor("/up"), 0u);
}

// Adds a second texture, so that the order of queued uploads can be told from their names, and
// ends the uploader before the textures are removed.
class AsyncTextureUploaderTest : public TextureUploadTest
{
protected:
    void SetUp() override
    {
        // The base goes first because it creates the handler that the second texture is registered
        // with.
        TextureUploadTest::SetUp();
        GUI::TextureProperties* const properties = new GUI::BasicTextureProperties;
        properties->SetName("Back");
        properties->SetRectangle(0.0f, 0.0f, 4.0f, 4.0f);
        back = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(back);
    }
    void TearDown() override
    {
        // Before the textures go.
        while (LSD::AsyncTextureUploader::PeekInstance())
            LSD::AsyncTextureUploader::ReleaseInstance();
        // The loop above released the uploader until no instance was left. Its destruction waits
        // for a running upload, so no worker can still be using the texture deleted here.
        GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(back);
        delete back;
        TextureUploadTest::TearDown();
    }

    GUI::Texture* back = nullptr;
};

TEST_F(AsyncTextureUploaderTest, UploadsRunInQueueOrderOneAtATime)
{
    UploadSink sink;
    // Long enough that a second upload running in parallel would enter the handler while the first
    // is still inside.
    sink.delayMs = 60;
    server.Route("/up", sink.Handler(server));
    LSD::AsyncTextureUploader* const uploader = LSD::AsyncTextureUploader::GetInstance();
    LogCapture log;
    EXPECT_TRUE(uploader->UploadTexture("Face", server.Url("/up"), {}));
    EXPECT_TRUE(uploader->UploadTexture("Back", server.Url("/up"), {}));
    EXPECT_TRUE(uploader->UploadTexture("Face", server.Url("/up"), {}));
    // The log entry follows the server's response, and the sink stores the name before responding,
    // so after both waits all three names are present.
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return log.Count("Upload of texture Face successful") == 2; }));
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return log.Count("Upload of texture Back successful") == 1; }));
    {
        // The server writes the names from its own handler, so they are read under the same lock.
        std::lock_guard<std::mutex> guard(sink.mutex);
        EXPECT_EQ(sink.names, (std::vector<std::string>{"Face", "Back", "Face"}));
        EXPECT_EQ(sink.mostInside.load(), 1);
    }
    // One queued while the worker idles is taken without further calls.
    EXPECT_TRUE(uploader->UploadTexture("Back", server.Url("/up"), {}));
    EXPECT_TRUE(GAFTest::WaitUntil([&] { return log.Count("Upload of texture Back successful") == 2; }));
}

TEST_F(AsyncTextureUploaderTest, DestroyingWaitsForTheUploadInProgressAndDropsTheQueue)
{
    UploadSink sink;
    sink.delayMs = 300;
    server.Route("/up", sink.Handler(server));
    LSD::AsyncTextureUploader* const uploader = LSD::AsyncTextureUploader::GetInstance();
    LogCapture log;
    uploader->UploadTexture("Face", server.Url("/up"), {});
    // Once the server holds the Face request, that upload has left the queue. Waiting for this
    // makes the count below exactly the two Back uploads.
    ASSERT_TRUE(GAFTest::WaitUntil([&] { return sink.inside.load() == 1; }));
    uploader->UploadTexture("Back", server.Url("/up"), {});
    uploader->UploadTexture("Back", server.Url("/up"), {});
    EXPECT_EQ(uploader->GetQueuedCount(), 2u);
    // Returns only after the upload in progress has ended, so the success entry below can be
    // checked without waiting.
    LSD::AsyncTextureUploader::ReleaseInstance();
    EXPECT_EQ(LSD::AsyncTextureUploader::PeekInstance(), nullptr);
    EXPECT_EQ(log.Count("Upload of texture Face successful", "INFO"), 1);
    // One request in total: the two queued uploads were dropped and not sent during the shutdown.
    EXPECT_EQ(server.CountFor("/up"), 1u);
}

TEST_F(AsyncTextureUploaderTest, EmptyNamesAreRefusedAndNothingIsQueued)
{
    LSD::AsyncTextureUploader* const uploader = LSD::AsyncTextureUploader::GetInstance();
    LogCapture log;
    // The refusal shows both in the return value and in the log, and the queue stays empty
    // although the address and cookies were given.
    EXPECT_FALSE(uploader->UploadTexture("", server.Url("/up"), {{"JSESSIONID", "x"}}));
    EXPECT_EQ(log.Count("AsyncTextureUploader() : Empty texture name", "ERROR"), 1);
    EXPECT_EQ(uploader->GetQueuedCount(), 0u);
}

} // namespace
