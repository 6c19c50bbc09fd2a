#pragma once

#include <cstdint>
#include <string>

namespace Launcher {

// Result codes of downloads, as the URL download service reported them.
constexpr uint32_t kDownloadOk = 0;
constexpr uint32_t kDownloadAborted = 0x80004004;   // the monitor answered false
constexpr uint32_t kDownloadFailed = 0x80004005;    // the file could not be written
constexpr uint32_t kDownloadBadLength = 0x80090004; // not the announced length
constexpr uint32_t kDownloadNoHost = 0x800C0005;    // no such host, no connection, bad address
constexpr uint32_t kDownloadBadStatus = 0x800C0007; // an HTTP status other than 200
constexpr uint32_t kDownloadTimeout = 0x800C000B;      // a read time-out, the deadline, or too slow
constexpr uint32_t kDownloadBadCertificate = 0x800C0019; // the server's certificate was refused

// The English text of a code; empty for codes the system has none for.
std::string DownloadErrorText(uint32_t code);

class IDownloadMonitor
{
public:
    virtual ~IDownloadMonitor() = default;
    // total is -1 when unknown; false aborts the download.
    virtual bool OnDownloadProgress(int64_t received, int64_t total) = 0;
    // The final size; true when the download is accepted.
    virtual bool OnDownloadComplete(int64_t size) = 0;
};

// The calling thread's last download result (kDownloadOk after a success).
uint32_t GetLastDownloadError();
void SetLastDownloadError(uint32_t code);
// What the calling thread's last failed download said beyond its code: for a
// refused certificate, the host and the reason ("self-signed certificate").
struct DownloadFailure
{
    std::string host;
    std::string reason;
};
const DownloadFailure& GetLastDownloadFailure();
void SetLastDownloadFailure(const DownloadFailure& failure);

// The demonstration mode of the /DEMO<n> option (0: none).
void SetDemoNumber(int number);
int GetDemoNumber();

// Time-out of a connection and of each read, in milliseconds.
void SetDownloadTimeout(int milliseconds);

// Bounds of each download attempt, from the settings: "DownloadDeadline"
// (seconds, 120) for the launcher's own files, "PackageDeadline" (seconds,
// 21600) for downloads with a monitor (packages), and for both
// "DownloadMinimumRate" (bytes a second, 1024) over each "DownloadRateWindow"
// (seconds, 30); 0 turns a bound off. Past one the
// download fails with kDownloadTimeout and a log line naming the host.
constexpr int kDefaultDownloadDeadline = 120;
constexpr int kDefaultPackageDeadline = 21600;
constexpr int kDefaultDownloadMinimumRate = 1024;
constexpr int kDefaultDownloadRateWindow = 30;

// Largest bodies accepted: the launcher's own files (interface file, feed,
// skin images), a package's signature, and an update package.
constexpr int64_t kMaxFileDownloadBytes = 16 * 1024 * 1024;
constexpr int64_t kMaxSignatureDownloadBytes = 64 * 1024;
constexpr int64_t kMaxPackageDownloadBytes = int64_t(4) * 1024 * 1024 * 1024;

// Fetches an http or https address (at most 5 redirects) into destination,
// through the user's proxy settings. The body goes to "<destination>.part",
// renamed onto destination only when complete and accepted. A body longer
// than maxBytes, announced or not, fails with kDownloadBadLength. With a
// monitor a failed download is tried once more, asking caches to be bypassed.
bool DownloadFile(const std::string& address, const std::string& destination, IDownloadMonitor* monitor = nullptr,
                  int64_t maxBytes = kMaxFileDownloadBytes);

// One GET whose answer is not read (notifications, the connectivity test);
// true when the server answered. Only http and https; no redirects.
bool RequestOnce(const std::string& address, int timeoutMs);

// True for an address whose host is this machine (127.0.0.0/8, ::1, localhost).
bool IsLoopbackAddress(const std::string& address);

// A downloaded file that was refused (not a document, a document type, not a
// picture) is removed, so that nothing reads it later.
void RemoveRefusedFile(const std::string& path);

// The file name of an address: after its last "/", without query or fragment.
std::string FileNameOfUrl(const std::string& address);

} // namespace Launcher
