/*
 * Cuts a named GUI texture's rectangle out of its display texture, encodes it in memory and POSTs
 * it to the task's address. Upload runs it in one pass: session, proxy and headers are prepared
 * first, then the image, and only then is anything sent. A missing image, a status other than 200
 * and Poco or standard exceptions all end in an error log, so the caller gets no result back. The
 * proxy switch is the one piece of state that all tasks share.
 */
#include "library/dev/src/lsd/UploadTask.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/sys/HttpProxy.h"
#include "library/dev/src/sys/TlsClientContext.h"

namespace LSD {

namespace {

// Atomic, so one thread may set it while another is in Upload; a change counts for uploads that
// have not yet reached the check.
std::atomic<bool> uploadIgnoresProxy{false};

// Only http and https; anything else is refused before any connection.
std::unique_ptr<Poco::Net::HTTPClientSession> OpenUploadSession(const Poco::URI& uri)
{
    // getPort falls back to the scheme's well-known port when the address names none: 80 here, 443
    // for https. Creating the session does not connect yet; sendRequest does.
    if (uri.getScheme() == "http")
        return std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    if (uri.getScheme() == "https")
        return std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(),
                                                              SYS::TlsClientContext(uri.getHost()));
    // Upload's Poco handler catches this, so an unsupported scheme ends as a logged error.
    throw Poco::InvalidArgumentException("Unsupported address scheme", uri.getScheme());
}

// The texture's rectangle of its display texture, as the file of the name
// would be written.
std::unique_ptr<SYS::ByteBuffer> EncodeTextureRectangle(const GUI::Texture& texture, const std::string& fileName)
{
    DPY::AbstractTexture* const image = texture.GetDpyTexture();
    const GUI::TextureProperties* const properties = texture.GetProperties();
    if (!image || !properties)
        return nullptr;
    // The edges may be stored in reverse: left 74 and right 10 give start 10 and width 64, the
    // same as left 10 and right 74.
    const float left = std::min(properties->GetLeft(), properties->GetRight());
    const float top = std::min(properties->GetTop(), properties->GetBottom());
    const long width = std::lround(std::fabs(properties->GetRight() - properties->GetLeft()));
    const long height = std::lround(std::fabs(properties->GetBottom() - properties->GetTop()));
    return image->SaveRegionToBuffer(fileName, static_cast<uint32_t>(std::max(0L, std::lround(left))),
                                     static_cast<uint32_t>(std::max(0L, std::lround(top))),
                                     static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

} // namespace

void UploadTask::SetIgnoreHttpProxy(bool value)
{
    uploadIgnoresProxy = value;
}

void UploadTask::Upload() const
{
    try {
        const Poco::URI uri(address);
        std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenUploadSession(uri);
        // Must come before sendRequest, as Poco refuses a proxy change on a connected session.
        // Detection runs anew for each upload.
        if (!uploadIgnoresProxy) {
            SYS::HttpProxyDetector proxy;
            proxy.Detect();
            if (proxy.HasProxy())
                session->setProxy(proxy.GetHost(), proxy.GetPort());
        }
        std::string path = uri.getPathAndQuery();
        // An address of only a host has an empty path, but the request line needs a target.
        if (path.empty())
            path = "/";
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
        if (!cookies.empty()) {
            Poco::Net::NameValueCollection jar;
            for (const auto& cookie : cookies)
                jar.add(cookie.first, cookie.second);
            request.setCookies(jar);
        }
        request.setContentType("image/png");
        request.set("TextureName", textureName);

        GUI::Texture* const texture = GUI::GetTexture(textureName);
        const std::unique_ptr<SYS::ByteBuffer> image =
            texture ? EncodeTextureRectangle(*texture, textureName + ".png") : nullptr;
        // A texture that is unknown, has no display texture or properties, or encodes to nothing
        // stops here, before a request goes out.
        if (!image || image->empty()) {
            SYS_LOG_ERROR(Logger(), "UploadTask", "Could not write texture %s as PNG in memory", textureName.c_str());
            return;
        }
        // sendRequest writes the headers, so the length has to be known and set before it; that is
        // why the image is encoded whole in memory first.
        request.setContentLength(static_cast<std::streamsize>(image->size()));
        std::ostream& body = session->sendRequest(request);
        body.write(reinterpret_cast<const char*>(image->data()), static_cast<std::streamsize>(image->size()));
        Poco::Net::HTTPResponse response;
        std::istream& answer = session->receiveResponse(response);
        // Read to the end, so the server sees its answer taken.
        std::string ignored;
        Poco::StreamCopier::copyToString(answer, ignored);
        // Only 200 counts as success; another 2xx status such as 204 is logged as a failure.
        if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK) {
            SYS_LOG_INFO(Logger(), "UploadTask", "Upload of texture %s successful", textureName.c_str());
        } else {
            SYS_LOG_ERROR(Logger(), "UploadTask", "Upload of texture %s failed. Error code [%i] [%s]",
                          textureName.c_str(), static_cast<int>(response.getStatus()), response.getReason().c_str());
        }
    } catch (const Poco::Exception& error) {
        // Poco::Exception derives from std::exception, so this handler has to stand first for
        // displayText to reach the log.
        SYS_LOG_ERROR(Logger(), "UploadTask", "Exception while uploading texture %s: %s", textureName.c_str(),
                      error.displayText().c_str());
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(Logger(), "UploadTask", "Exception while uploading texture %s: %s", textureName.c_str(),
                      error.what());
    }
}

} // namespace LSD
