/*
 * Downloads files over HTTP or HTTPS and keeps the outcome for the calling thread. DownloadFile
 * first lets the demonstration mode answer, then runs one attempt, or up to two when a monitor is
 * given. An attempt streams the body into a ".part" file next to the destination and renames it
 * once the transfer and the monitor agree. Inside an attempt a failure travels as a thrown code,
 * which is caught there and turned into a return value. One watch with a deadline and a minimum
 * rate covers the whole attempt, through its redirects.
 */
#include "launcher/src/Download.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Timespan.h>
#include <Poco/URI.h>

#include "launcher/src/LauncherLog.h"
#include "launcher/src/Settings.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/HttpProxy.h"
#include "library/dev/src/sys/TlsClientContext.h"
#include "library/dev/src/sys/TransferWatch.h"
#include "library/dev/src/sys/WatchedSocket.h"

namespace Launcher {

namespace {

// Five redirects are followed and a sixth fails, so one attempt sends at most six requests.
constexpr int kMaxRedirects = 5;

// The outcome is kept per thread, so parallel downloads do not overwrite each other's codes; it
// must be read on the thread that ran the download. The demo number and the time-out are shared by
// all threads and therefore atomic.
thread_local uint32_t lastDownloadError = kDownloadOk;
thread_local DownloadFailure lastDownloadFailure;
std::atomic<int> demoNumber{0};
std::atomic<int> downloadTimeoutMs{30000};

// It does not derive from any exception class, so handlers for Poco or standard exceptions let it
// pass.
struct FetchFailure
{
    uint32_t code;
};

bool IsWebScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// no_proxy entries: "*", a host, or a domain suffix (".example.org" or "example.org").
bool Bypassed(const std::string& host, const std::string& bypass)
{
    const std::string lowerHost = Lower(host);
    std::size_t start = 0;
    // Running up to and including the size handles an empty list too: it yields one empty entry,
    // which is skipped, and the start then lies past the end.
    while (start <= bypass.size()) {
        std::size_t end = bypass.find_first_of(",; ", start);
        if (end == std::string::npos)
            end = bypass.size();
        std::string entry = Lower(bypass.substr(start, end - start));
        start = end + 1;
        if (entry.empty())
            continue;
        if (entry == "*")
            return true;
        // A port in an entry is ignored: "example.org:8080" covers the host on every port.
        const std::size_t colon = entry.find(':');
        if (colon != std::string::npos)
            entry.resize(colon);
        if (entry[0] == '.')
            entry.erase(0, 1);
        if (lowerHost == entry ||
            (lowerHost.size() > entry.size() && lowerHost.compare(lowerHost.size() - entry.size(), entry.size(), entry) == 0 &&
             lowerHost[lowerHost.size() - entry.size() - 1] == '.'))
            return true;
    }
    return false;
}

// The proxy for a scheme from the list text "http=host:port;https=host:port".
bool ProxyFor(const Poco::URI& uri, std::string& host, uint16_t& port)
{
    // A local address is reached directly, whatever the configuration says.
    if (IsLoopbackAddress(uri.toString()))
        return false;
    SYS::ProxyConfiguration configuration;
    if (!SYS::GetProxyConfiguration(configuration) || Bypassed(uri.getHost(), configuration.bypass))
        return false;
    // The equals sign is part of the prefix, so "http=" does not match an "https=" entry.
    const std::string wanted = uri.getScheme() + "=";
    std::size_t start = 0;
    while (start < configuration.proxy.size()) {
        std::size_t end = configuration.proxy.find(';', start);
        if (end == std::string::npos)
            end = configuration.proxy.size();
        const std::string entry = configuration.proxy.substr(start, end - start);
        start = end + 1;
        if (entry.compare(0, wanted.size(), wanted) != 0)
            continue;
        const std::string address = entry.substr(wanted.size());
        // The last colon separates the port, so an address that itself contains colons keeps them
        // in the host.
        const std::size_t colon = address.rfind(':');
        if (colon == std::string::npos)
            continue;
        host = address.substr(0, colon);
        // Text that is not a number gives port 0. The first entry for the scheme that has a colon
        // decides: if its host is empty or its port 0, the connection is direct and later entries
        // are not tried.
        port = static_cast<uint16_t>(std::atoi(address.c_str() + colon + 1));
        return !host.empty() && port != 0;
    }
    return false;
}

std::string PeerOf(const Poco::URI& uri)
{
    const std::string& host = uri.getHost();
    const std::string port = std::to_string(uri.getPort());
    // A host with a colon is an IPv6 address and needs brackets to set it apart from the port:
    // "::1" with port 443 becomes "[::1]:443".
    return host.find(':') == std::string::npos ? host + ":" + port : "[" + host + "]:" + port;
}

int SettingOrDefault(const char* key, int fallback)
{
    const int value = Settings::GetInt(key, fallback);
    // A negative setting counts as unset. Zero is passed on as it is.
    return value < 0 ? fallback : value;
}

// Packages and other downloads have separate deadlines but share the rate limits. The settings are
// read again for each attempt, so a change takes effect at the next one.
SYS::TransferLimits LimitsFor(bool package)
{
    SYS::TransferLimits limits;
    limits.deadline = std::chrono::seconds(package ? SettingOrDefault("PackageDeadline", kDefaultPackageDeadline)
                                                   : SettingOrDefault("DownloadDeadline", kDefaultDownloadDeadline));
    limits.minimumRate = static_cast<uint32_t>(SettingOrDefault("DownloadMinimumRate", kDefaultDownloadMinimumRate));
    limits.rateWindow = std::chrono::seconds(SettingOrDefault("DownloadRateWindow", kDefaultDownloadRateWindow));
    return limits;
}

// A session whose socket the watch shuts down past its bounds.
std::unique_ptr<Poco::Net::HTTPClientSession> OpenSession(const Poco::URI& uri, int timeoutMs,
                                                          const std::shared_ptr<SYS::TransferWatch>& watch)
{
    // The peer is set for each session, since a redirect can lead the same watch to another host.
    watch->SetPeer(PeerOf(uri));
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (uri.getScheme() == "https") {
        // The system's certificate authorities, the name checked in the handshake.
        session.reset(new Poco::Net::HTTPSClientSession(
            SYS::MakeWatchedSecureSocket(watch, SYS::TlsClientContext(uri.getHost()))));
    } else {
        session.reset(new Poco::Net::HTTPClientSession(SYS::MakeWatchedSocket(watch)));
    }
    session->setHost(uri.getHost());
    session->setPort(uri.getPort());
    std::string proxyHost;
    uint16_t proxyPort = 0;
    if (ProxyFor(uri, proxyHost, proxyPort))
        session->setProxy(proxyHost, proxyPort);
    // The watch ends the waits on a connected socket; a connection not made
    // yet ends by its own time-out, no later than the deadline.
    const Poco::Timespan timeout(static_cast<long>(timeoutMs) * 1000);
    // At least one millisecond is kept, so that a deadline already reached does not produce a zero
    // or negative time-out.
    const long remainingMs = static_cast<long>(std::max<int64_t>(watch->GetRemaining().count(), 1));
    // Only the connection time-out is cut to the time left; sending and receiving keep the full
    // value. Timespans are in microseconds: with 30000 ms configured and 5000 ms left, connecting
    // may take 5000000 microseconds.
    session->setTimeout(std::min(timeout, Poco::Timespan(remainingMs * 1000)), timeout, timeout);
    return session;
}

// The code of a failed exchange, logged with its reason when the launcher
// knows more than the code says.
bool Stopped(const Poco::URI& uri, SYS::TransferWatch& watch)
{
    if (!watch.Check())
        return false;
    Log("Download of %s stopped: %s\n", uri.toString().c_str(), watch.GetFailure().c_str());
    return true;
}

// The order of the tests decides the code. A socket shut down by the watch surfaces as an ordinary
// network error, so the watch is asked first. Then comes a refused certificate, then a time-out;
// whatever remains is reported as an unreachable host.
uint32_t CodeOf(const Poco::Exception& e, const Poco::URI& uri, SYS::TransferWatch& watch)
{
    if (Stopped(uri, watch))
        return kDownloadTimeout;
    const std::string certificate = SYS::TakeCertificateError();
    if (!certificate.empty()) {
        // The host and the reason are kept for the caller, since the numeric code carries neither.
        lastDownloadFailure = DownloadFailure{uri.getHost(), certificate};
        Log("Certificate of %s refused: %s\n", PeerOf(uri).c_str(), certificate.c_str());
        return kDownloadBadCertificate;
    }
    // This branch only logs. The code is still chosen below, so a failed handshake without a
    // certificate error ends as an unreachable host unless it was a time-out.
    if (dynamic_cast<const Poco::Net::SSLException*>(&e))
        Log("Secure connection to %s failed: %s\n", PeerOf(uri).c_str(), e.displayText().c_str());
    if (dynamic_cast<const Poco::TimeoutException*>(&e))
        return kDownloadTimeout;
    return kDownloadNoHost;
}

// An address that does not parse, has another scheme or lacks a host fails with the same code as
// an unreachable host, before any connection is made.
Poco::URI ParseWebUri(const std::string& address)
{
    Poco::URI uri;
    try {
        uri = Poco::URI(address);
    } catch (const Poco::Exception&) {
        throw FetchFailure{kDownloadNoHost};
    }
    if (!IsWebScheme(uri.getScheme()) || uri.getHost().empty())
        throw FetchFailure{kDownloadNoHost};
    return uri;
}

std::string PathAndQuery(const Poco::URI& uri)
{
    const std::string path = uri.getPathEtc();
    // An address without a path still needs a target in the request line, so it asks for the root.
    return path.empty() ? "/" : path;
}

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int64_t FileSize(const std::string& path)
{
    struct stat st;
    // A missing or unreadable file counts as size 0, so the caller cannot tell it from an empty
    // one.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// One attempt: the body into part; throws FetchFailure.
void FetchInto(const std::string& address, const std::string& part, IDownloadMonitor* monitor, bool bypassCache,
               int64_t maxBytes)
{
    Poco::URI uri = ParseWebUri(address);
    // One clock for the attempt, redirects included.
    const auto watch = std::make_shared<SYS::TransferWatch>(LimitsFor(monitor != nullptr));
    for (int redirects = 0;; ++redirects) {
        try {
            // Checked on each pass, so that a redirect received at the deadline does not open
            // another session.
            SYS::ThrowIfStopped(*watch);
            // Each redirect gets a new session, as host, scheme and proxy may differ. The session
            // owns the body stream read below, so it must live until the copy loop is done.
            std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri, downloadTimeoutMs, watch);
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, PathAndQuery(uri),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            // Set for a repeated attempt, so that a cache on the way does not serve the same bad
            // copy again.
            if (bypassCache) {
                request.set("Cache-Control", "no-cache");
                request.set("Pragma", "no-cache");
            }
            session->sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream& body = session->receiveResponse(response);
            const int status = response.getStatus();
            // A redirect status without a Location header falls through to the status test and
            // fails there.
            if (IsRedirect(status) && response.has("Location")) {
                if (redirects >= kMaxRedirects)
                    throw FetchFailure{kDownloadBadStatus};
                // The location may be relative: "/b/file" keeps the current scheme and host. The
                // result is checked again, because a redirect can name another scheme.
                uri = Poco::URI(uri, response.get("Location"));
                if (!IsWebScheme(uri.getScheme()) || uri.getHost().empty())
                    throw FetchFailure{kDownloadNoHost};
                continue;
            }
            if (status != Poco::Net::HTTPResponse::HTTP_OK)
                throw FetchFailure{kDownloadBadStatus};
            // -1 stands for a length the server did not announce. It passes the size test below,
            // and the running total in the loop then enforces the limit.
            const int64_t announced =
                response.hasContentLength() ? static_cast<int64_t>(response.getContentLength64()) : -1;
            if (announced > maxBytes) {
                Log("Download of %s refused: %lld bytes announced, at most %lld accepted\n", uri.toString().c_str(),
                    static_cast<long long>(announced), static_cast<long long>(maxBytes));
                throw FetchFailure{kDownloadBadLength};
            }
            // The file is opened only after the status and the announced length are accepted, so a
            // refused answer does not create one.
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            if (!out)
                throw FetchFailure{kDownloadFailed};
            // This first call, with nothing received, lets the monitor refuse on the announced
            // size before any of the body is copied.
            if (monitor && !monitor->OnDownloadProgress(0, announced))
                throw FetchFailure{kDownloadAborted};
            SYS::PointerFreeVector<char> buffer(64 * 1024);
            int64_t received = 0;
            for (;;) {
                // The read blocks until the buffer is full or the body ends, and gcount gives what
                // arrived. A body of 100000 bytes comes as 65536 and then 34464; the next read
                // gives 0 and ends the loop.
                body.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                const std::streamsize n = body.gcount();
                if (n <= 0)
                    break;
                // Both limits are tested before the write, so the file does not grow past the
                // announced length or the accepted maximum.
                if (announced >= 0 && received + n > announced)
                    throw FetchFailure{kDownloadBadLength};
                if (received + n > maxBytes) {
                    Log("Download of %s refused: more than %lld bytes\n", uri.toString().c_str(),
                        static_cast<long long>(maxBytes));
                    throw FetchFailure{kDownloadBadLength};
                }
                out.write(buffer.data(), n);
                received += n;
                if (monitor && !monitor->OnDownloadProgress(received, announced))
                    throw FetchFailure{kDownloadAborted};
            }
            // An unframed body ends at the connection's end, which a stopped
            // transfer reaches early.
            if (watch->HasFailed())
                throw FetchFailure{kDownloadTimeout};
            // A body that ended early is refused here; one that ran too long was refused inside
            // the loop.
            if (announced >= 0 && received != announced)
                throw FetchFailure{kDownloadBadLength};
            // Buffered data can still fail to reach the disk, for instance when it is full, so
            // success depends on this flush.
            if (!out.flush())
                throw FetchFailure{kDownloadFailed};
            return;
        } catch (const Poco::Exception& e) {
            // An exception thrown from a handler skips the other handlers of the same try, so this
            // code goes straight to the caller.
            throw FetchFailure{CodeOf(e, uri, *watch)};
        } catch (const FetchFailure&) {
            // A stopped transfer's body ends early: it is the deadline's failure.
            if (Stopped(uri, *watch))
                throw FetchFailure{kDownloadTimeout};
            throw;
        }
    }
}

bool CopyLocal(const std::string& source, const std::string& destination)
{
    std::error_code error;
    std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
    // The last error is set here because DownloadFile returns a replacement's result without
    // setting one itself.
    SetLastDownloadError(error ? kDownloadFailed : kDownloadOk);
    return !error;
}

// The replacements of the demonstration mode; false when the real download follows.
bool DemoReplacement(const std::string& address, const std::string& destination, IDownloadMonitor* monitor,
                     bool& result)
{
    // Read once, so that a change from another thread cannot mix two modes within one call.
    const int demo = demoNumber;
    if (demo == 0)
        return false;
    const std::string name = FileNameOfUrl(address);
    if (name == "Launcher.xml" || name == "Launcher.php" || name == "launcher.php") {
        result = CopyLocal("Launcher.xml", destination);
        return true;
    }
    // The length test comes first: with a shorter name the start position would wrap around and
    // compare would throw.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".jpg") == 0) {
        result = CopyLocal(name, destination);
        return true;
    }
    if (name == "version.php") {
        // The version request is delayed by two seconds in every mode. Mode 1 then acts as an
        // abort, modes 2 and 3 answer from a local file, and other nonzero modes go on to the real
        // download.
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        if (demo == 1) {
            SetLastDownloadError(kDownloadAborted);
            result = false;
            return true;
        }
        if (demo == 2 || demo == 3) {
            result = CopyLocal("Launcher_Server.xml", destination);
            return true;
        }
        return false;
    }
    // Other files without a monitor are reported as downloaded although nothing is written, so the
    // destination may not exist. With a monitor the real download runs.
    if (!monitor) {
        SetLastDownloadError(kDownloadOk);
        result = true;
        return true;
    }
    return false;
}

// One attempt into destination; the code of the attempt.
uint32_t Attempt(const std::string& address, const std::string& destination, IDownloadMonitor* monitor,
                 bool bypassCache, int64_t maxBytes)
{
    // The partial file lies in the destination's own directory, so the final rename stays on one
    // file system and an older file remains in place until the new one is complete.
    const std::string part = destination + ".part";
    uint32_t code = kDownloadOk;
    try {
        // The outcome of an earlier attempt is cleared first. The test for a wrong size below
        // reads the last error, and a stale code there would turn a plain abort into a bad length.
        SetLastDownloadError(kDownloadOk);
        lastDownloadFailure = DownloadFailure();
        // The result is dropped: the call is made to discard a certificate error left over from an
        // earlier exchange on this thread.
        SYS::TakeCertificateError();
        FetchInto(address, part, monitor, bypassCache, maxBytes);
    } catch (const FetchFailure& failure) {
        code = failure.code;
        // A monitor that refuses a wrong size says so in the last error.
        if (code == kDownloadAborted && GetLastDownloadError() == kDownloadBadLength)
            code = kDownloadBadLength;
    }
    if (code == kDownloadOk && monitor) {
        // The size is taken from the file on disk, after the stream has been closed, and the
        // monitor has the last word on it.
        const int64_t size = FileSize(part);
        Log("Download finished (size:%d)\n", static_cast<int>(size));
        if (!monitor->OnDownloadComplete(size))
            code = kDownloadBadLength;
    }
    std::error_code error;
    if (code == kDownloadOk) {
        // The rename replaces an existing destination. Until this step the old file has not been
        // touched.
        std::filesystem::rename(part, destination, error);
        if (error)
            code = kDownloadFailed;
    }
    // After any failure the partial file is removed, so a later attempt starts from nothing;
    // whether the removal worked does not affect the code.
    if (code != kDownloadOk)
        std::filesystem::remove(part, error);
    return code;
}

} // namespace

std::string DownloadErrorText(uint32_t code)
{
    switch (code) {
    case kDownloadAborted: return "Operation aborted";
    case kDownloadFailed: return "Unspecified error";
    case kDownloadBadLength: return "Bad Length.";
    case kDownloadNoHost: return "The system cannot locate the resource specified.";
    case kDownloadBadStatus: return "No data is available for the requested resource.";
    case kDownloadTimeout: return "The operation timed out.";
    case kDownloadBadCertificate: return "Security certificate required to access this resource is invalid.";
    // Unknown codes, and the code for success, give an empty text.
    default: return std::string();
    }
}

uint32_t GetLastDownloadError()
{
    return lastDownloadError;
}

void SetLastDownloadError(uint32_t code)
{
    lastDownloadError = code;
}

const DownloadFailure& GetLastDownloadFailure()
{
    // The reference leads to the calling thread's own record, which its next attempt resets. Copy
    // it to keep it longer.
    return lastDownloadFailure;
}

void SetLastDownloadFailure(const DownloadFailure& failure)
{
    lastDownloadFailure = failure;
}

void RemoveRefusedFile(const std::string& path)
{
    // A file that was not there gives false without an error, and nothing is logged.
    std::error_code error;
    if (std::filesystem::remove(path, error))
        Log("Refused file \"%s\" removed\n", path.c_str());
    else if (error)
        Log("Refused file \"%s\" not removed: %s\n", path.c_str(), error.message().c_str());
}

void SetDemoNumber(int number)
{
    demoNumber = number;
}

int GetDemoNumber()
{
    return demoNumber;
}

void SetDownloadTimeout(int milliseconds)
{
    // Sessions opened from now on use the value; one that is already open keeps its own.
    downloadTimeoutMs = milliseconds;
}

bool DownloadFile(const std::string& address, const std::string& destination, IDownloadMonitor* monitor,
                  int64_t maxBytes)
{
    Log("Downloading %s to \"%s\"\n", address.c_str(), destination.c_str());
    bool replaced = false;
    // A replacement counts as the whole download: there is no retry, and the replacement has
    // already set the last error.
    if (DemoReplacement(address, destination, monitor, replaced))
        return replaced;
    // Without a monitor there is one attempt, and its failure is left to the caller to report.
    if (!monitor) {
        const uint32_t code = Attempt(address, destination, nullptr, false, maxBytes);
        SetLastDownloadError(code);
        return code == kDownloadOk;
    }
    uint32_t code = kDownloadOk;
    // The second attempt asks caches for a fresh copy. An abort ends the loop at once, since
    // repeating it would go against the user or the monitor.
    for (int attempt = 0; attempt < 2; ++attempt) {
        code = Attempt(address, destination, monitor, attempt > 0, maxBytes);
        if (code == kDownloadOk) {
            SetLastDownloadError(kDownloadOk);
            return true;
        }
        if (code == kDownloadAborted) {
            Log("Download aborted\n");
            break;
        }
        Log("Download failed (0x%x)\n", code);
    }
    // The last attempt's code is the one reported: a bad length followed by a time-out ends as a
    // time-out.
    SetLastDownloadError(code);
    return false;
}

// True as soon as any response header arrives, whatever its status, so a 404 counts as an answer
// too. Redirects are not followed, the body is not read, and the thread's last download error
// stays as it was.
bool RequestOnce(const std::string& address, int timeoutMs)
{
    try {
        const Poco::URI uri = ParseWebUri(address);
        SYS::TransferLimits limits;
        // The same time bounds the whole exchange and each wait on the socket.
        limits.deadline = std::chrono::milliseconds(timeoutMs);
        const auto watch = std::make_shared<SYS::TransferWatch>(limits);
        std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri, timeoutMs, watch);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, PathAndQuery(uri),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        session->sendRequest(request);
        Poco::Net::HTTPResponse response;
        session->receiveResponse(response);
        return true;
    } catch (const FetchFailure&) {
        return false;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool IsLoopbackAddress(const std::string& address)
{
    try {
        const std::string host = Lower(Poco::URI(address).getHost());
        // The IPv6 form is accepted with and without brackets, and the prefix covers the whole 127
        // block. An address that does not parse counts as not local.
        return host == "localhost" || host == "::1" || host == "[::1]" || host.compare(0, 4, "127.") == 0;
    } catch (const Poco::Exception&) {
        return false;
    }
}

std::string FileNameOfUrl(const std::string& address)
{
    // The fragment is cut before the query: "a/version.php?v=2#top" becomes "a/version.php?v=2",
    // then "a/version.php", and the name is "version.php". An address ending in a slash gives an
    // empty name.
    std::string path = address.substr(0, address.find('#'));
    path = path.substr(0, path.find('?'));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace Launcher
