/*
 * Finds the player's country with two chained downloads: the first answer is XML holding the
 * public address, and that address is appended to a second URL whose plain text answer is the
 * country. Initialize only queues the first request and returns; the callbacks do the rest on the
 * downloader thread and finish by calling SetCountry or SetFailed. Both set the event GetCountry
 * waits on, so a new way out of the chain has to end in one of them too.
 */
#include "library/dev/src/gaf/GeolocationInitializer.h"

#include <functional>
#include <locale>
#include <memory>

#include <arpa/inet.h>

#include <boost/algorithm/string/trim.hpp>

#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/UrlToDownload.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace GAF {

namespace {

// The canonical text of an IPv4 or IPv6 literal; empty for anything else
// (host names, scope suffixes, the shorthand forms inet_aton would take).
std::string CanonicalAddress(const std::string& text)
{
    // Sized for the larger family: in6_addr and INET6_ADDRSTRLEN leave room for IPv4 as well.
    unsigned char address[sizeof(struct in6_addr)];
    char canonical[INET6_ADDRSTRLEN];
    for (const int family : {AF_INET, AF_INET6}) {
        if (inet_pton(family, text.c_str(), address) == 1 &&
            inet_ntop(family, address, canonical, sizeof canonical))
            return canonical;
    }
    return std::string();
}

// Both handlers are connected before AddDownload, because the request may start on the other
// thread as soon as it is queued. It is not touched here afterwards.
void QueueDownload(const std::string& url, uint32_t timeOut,
                   const std::function<void(const DownloadResult*)>& onSuccess, GeolocationSingleton* singleton)
{
    UrlToDownload* const request = new UrlToDownload(url);
    request->SetTimeOut(timeOut);
    request->SetDeliverOnDownloaderThread(true);
    // Captured by copy: the caller's function object may be gone when the answer arrives.
    request->success.connect([onSuccess](const DownloadResult* result, UrlToDownload*) { onSuccess(result); });
    request->failure.connect([singleton](UrlToDownload*) { singleton->SetFailed(); });
    FileDownloader::Get().AddDownload(request, request->GetPriority());
}

} // namespace

GeolocationSingleton::GeolocationSingleton()
{
    answerEvent.Create();
}

GeolocationSingleton::~GeolocationSingleton() = default;

std::string GeolocationSingleton::GetCountry()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (failed)
            return "Country not found";
        if (!country.empty())
            return country;
    }
    // The mutex is free during the wait, since SetCountry and SetFailed need it before they can
    // set the event. Some request or SetFailed must have been started, or nothing ends this wait.
    answerEvent.Wait();
    std::lock_guard<std::mutex> lock(mutex);
    return country;
}

bool GeolocationSingleton::HasCountry()
{
    std::lock_guard<std::mutex> lock(mutex);
    return !country.empty();
}

void GeolocationSingleton::SetCountry(const std::string& value)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // GetCountry tests the failure flag first, so a success after an earlier failure has to
        // clear it.
        failed = false;
        country = value;
    }
    // Set only after the value is stored, so a woken reader finds it.
    answerEvent.Set();
}

void GeolocationSingleton::SetFailed()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        failed = true;
    }
    answerEvent.Set();
}

std::string GeolocationSingleton::ReadAddressAnswer(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return std::string();
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(data, size));
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    const XML::Element* const ip = root ? root->FindChild("ip") : nullptr;
    if (!ip)
        return std::string();
    // inet_pton refuses surrounding white space, so the text is trimmed first.
    return CanonicalAddress(boost::algorithm::trim_copy(ip->GetText()));
}

std::string GeolocationSingleton::ReadCountryAnswer(const std::string& text)
{
    // The classic locale keeps the result independent of the process's global locale: " France\n"
    // gives "France".
    return boost::algorithm::trim_copy_if(text, boost::algorithm::is_space(std::locale::classic()));
}

// Returns true on every path, so neither missing settings nor a failed lookup is reported as a
// failed initialization.
bool GeolocationInitializer::Initialize(GameInitializer& initializer)
{
    if (!singleton)
        singleton = GeolocationSingleton::GetInstance();
    if (singleton->HasCountry())
        return true;
    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("Geolocation")) {
        addressService = options.GetString("WhatsMyIpUrl", std::string());
        geolocationService = options.GetString("GeolocationUrl", std::string());
        timeOut = options.Get("TimeOut", kDefaultTimeOut);
    }
    if (addressService.empty() || geolocationService.empty()) {
        SYS_LOG_INFO(logger, "GeolocationInitializer", "No geolocation URL, geolocation component not initialized");
        // No request will be queued, so the failure is recorded now; otherwise GetCountry would
        // wait for an answer that cannot come.
        singleton->SetFailed();
        return true;
    }
    // Has to precede the unsigned cast below, where -1 would become 4294967295 seconds.
    if (timeOut <= 0) {
        SYS_LOG_WARN(logger, "GeolocationInitializer", "Geolocation time-out %d is not positive, using %d s", timeOut,
                     kDefaultTimeOut);
        timeOut = kDefaultTimeOut;
    }

    // The handlers run on the downloader thread, after this component may be
    // gone: they keep copies of what they need.
    GeolocationSingleton* const answer = singleton;
    const std::string countryService = geolocationService;
    const uint32_t seconds = static_cast<uint32_t>(timeOut);
    const auto onCountry = [answer](const DownloadResult* result) {
        result->FillContentFromFileIfNeeded();
        // The text is copied out before the result may be deleted.
        const std::string country = GeolocationSingleton::ReadCountryAnswer(result->GetContentAsString());
        if (result->IsDeleteAfterUse())
            delete result;
        // A blank answer is no country: a waiting GetCountry must not wait again.
        if (country.empty())
            answer->SetFailed();
        else
            answer->SetCountry(country);
    };
    // Holds onCountry by value, since it is needed for the second request long after Initialize
    // has returned.
    const auto onAddress = [answer, countryService, seconds, onCountry](const DownloadResult* result) {
        result->FillContentFromFileIfNeeded();
        const std::string ip = GeolocationSingleton::ReadAddressAnswer(result->GetContent(),
                                                                       static_cast<std::size_t>(result->GetContentLength()));
        if (result->IsDeleteAfterUse())
            delete result;
        if (ip.empty()) {
            SYS_LOG_WARN(logger, "GeolocationInitializer", "The public address answer holds no IP address");
            answer->SetFailed();
            return;
        }
        // Plain concatenation: the configured URL has to end exactly where the address belongs.
        QueueDownload(countryService + ip, seconds, onCountry, answer);
    };
    QueueDownload(addressService, seconds, onAddress, singleton);
    return true;
}

} // namespace GAF
