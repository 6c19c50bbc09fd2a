#pragma once

// What the launcher's tests share: a private user environment (data,
// configuration and runtime folders), a recording view and log, and a
// loopback HTTP server that serves files by path.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/LoopbackHttpServer.h"
#include "launcher/src/LauncherLog.h"
#include "launcher/src/LauncherView.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace LauncherTest {

class RecordingView : public Launcher::ILauncherView
{
public:
    void ShowMessage(const std::string& text, Launcher::MessageIcon, bool) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        messages.push_back(text);
        changed.notify_all();
        // A held box stays open, as a real one does until the user closes it.
        changed.wait(lock, [this] { return !holdBoxes; });
    }
    void HoldBoxes(bool hold)
    {
        std::lock_guard<std::mutex> lock(mutex);
        holdBoxes = hold;
        changed.notify_all();
    }
    void OnDownloadProgress(int64_t received, int64_t total) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        downloadProgress.emplace_back(received, total);
    }
    void OnInstallProgress(int64_t installed, int64_t total) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        installProgress.emplace_back(installed, total);
    }
    void Activate() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++activations;
        changed.notify_all();
    }
    void OnButtons(unsigned flags) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        buttons.push_back(flags);
        events.push_back("buttons " + std::to_string(flags));
    }
    bool AskReboot() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back("reboot");
        return false;
    }
    void OnInstallerPercent(int percent) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        percents.push_back(percent);
    }
    std::vector<unsigned> Buttons()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return buttons;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::vector<int> Percents()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return percents;
    }

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    std::vector<std::pair<int64_t, int64_t>> DownloadProgress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return downloadProgress;
    }
    std::vector<std::pair<int64_t, int64_t>> InstallProgress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return installProgress;
    }
    int Activations()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return activations;
    }
    bool WaitForMessages(std::size_t count, int timeoutMs = 10000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return messages.size() >= count; });
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool holdBoxes = false;
    std::vector<std::string> messages;
    std::vector<std::pair<int64_t, int64_t>> downloadProgress;
    std::vector<std::pair<int64_t, int64_t>> installProgress;
    int activations = 0;
    std::vector<unsigned> buttons;
    std::vector<std::string> events;
    std::vector<int> percents;
};

// Every launcher log line of a scope.
class LogRecorder
{
public:
    LogRecorder()
    {
        Launcher::SetLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        });
    }
    ~LogRecorder() { Launcher::SetLogSink(nullptr); }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    // The first line that begins with start; empty when none does.
    std::string Find(const std::string& start)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const std::string& line : lines)
            if (line.compare(0, start.size(), start) == 0)
                return line;
        return std::string();
    }
    bool Has(const std::string& start) { return !Find(start).empty(); }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

private:
    std::mutex mutex;
    std::vector<std::string> lines;
};

// XDG folders of a fresh user under a temporary folder, the command
// sockets in a private runtime folder.
class UserEnvironment
{
public:
    UserEnvironment()
        : data("XDG_DATA_HOME", root.MakeDir("data").c_str()), config("XDG_CONFIG_HOME", root.MakeDir("config").c_str()),
          runtime("XDG_RUNTIME_DIR", PrivateDir().c_str()), lang("LANG", "C"), proxy("http_proxy", nullptr),
          proxyUpper("HTTP_PROXY", nullptr)
    {
    }

    std::string DataFolder() const { return root.Join("data") + "/Brisk/Launcher/"; }
    std::string SettingsFile() const { return root.Join("config") + "/Brisk/Lumenfield Park/Launcher.ini"; }
    void WriteSettings(const std::string& lines) const
    {
        root.WriteFile("config/Brisk/Lumenfield Park/Launcher.ini", "[Settings]\n" + lines);
    }
    const TST::TempDir& Root() const { return root; }

private:
    std::string PrivateDir() { return TST::MakePrivateRuntimeFolder(); }

    TST::TempDir root;
    TST::ScopedEnv data;
    TST::ScopedEnv config;
    TST::ScopedEnv runtime;
    TST::ScopedEnv lang;
    TST::ScopedEnv proxy;
    TST::ScopedEnv proxyUpper;
};

// Serves bodies by path on the loopback server and records the requests.
class FixtureServer
{
public:
    void Serve(const std::string& path, const std::string& body)
    {
        server.Route(path, GAFTest::LoopbackHttpServer::Body(body, "application/octet-stream"));
    }
    void Redirect(const std::string& path, const std::string& location)
    {
        server.Route(path, GAFTest::LoopbackHttpServer::Status(302, {{"Location", location}}));
    }
    void Fail(const std::string& path, int status) { server.Route(path, GAFTest::LoopbackHttpServer::Status(status)); }
    // Announces announced bytes and sends body, then closes.
    void ServeWrongLength(const std::string& path, const std::string& body, std::size_t announced)
    {
        server.Route(path, [body, announced](const GAFTest::RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            response.setContentLength64(static_cast<Poco::UInt64>(announced));
            response.setKeepAlive(false);
            std::ostream& out = response.send();
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            out.flush();
        });
    }
    // Sends blocks of bytes without end (chunked, or unframed up to the
    // connection's end) until the client goes or 64 MB are out.
    void ServeEndless(const std::string& path, bool chunked)
    {
        server.Route(path, [chunked](const GAFTest::RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            if (chunked)
                response.setChunkedTransferEncoding(true);
            response.setKeepAlive(false);
            std::ostream& out = response.send();
            const std::string block(64 * 1024, 'e');
            for (int i = 0; i < 1024 && out; ++i) {
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
                out.flush();
            }
        });
    }
    // Sends its body slowly, so that a test can act during the download.
    void ServeSlowly(const std::string& path, const std::string& body, int chunks, int pauseMs)
    {
        server.Route(path, [this, body, chunks, pauseMs](const GAFTest::RecordedRequest&,
                                                         Poco::Net::HTTPServerResponse& response) {
            response.setContentLength64(body.size());
            std::ostream& out = response.send();
            const std::size_t step = (body.size() + static_cast<std::size_t>(chunks) - 1) / static_cast<std::size_t>(chunks);
            for (std::size_t offset = 0; offset < body.size(); offset += step) {
                out.write(body.data() + offset, static_cast<std::streamsize>(std::min(step, body.size() - offset)));
                out.flush();
                if (!out || !server.Sleep(static_cast<unsigned>(pauseMs)))
                    return;
            }
        });
    }

    // Sends the headers, then holds the body until Release(): the download
    // stays under way for as long as the test needs, however slow the machine.
    void ServeHeld(const std::string& path, const std::string& body)
    {
        released = false;
        server.Route(path, [this, body](const GAFTest::RecordedRequest&, Poco::Net::HTTPServerResponse& response) {
            response.setContentLength64(body.size());
            std::ostream& out = response.send();
            out.flush();
            while (!released.load())
                if (!out || !server.Sleep(10))
                    return;
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            out.flush();
        });
    }
    void Release() { released = true; }

    std::string Url(const std::string& path) const { return server.Url(path); }
    std::size_t CountFor(const std::string& path) const { return server.CountFor(path); }
    std::vector<GAFTest::RecordedRequest> Requests() const { return server.Requests(); }
    std::vector<GAFTest::RecordedRequest> RequestsFor(const std::string& path) const
    {
        std::vector<GAFTest::RecordedRequest> found;
        for (const GAFTest::RecordedRequest& request : server.Requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

private:
    // Before the server: its handlers read it until the server has stopped.
    std::atomic<bool> released{false};
    GAFTest::LoopbackHttpServer server;
};

// A folder on the loopback that answers nothing: connections are refused.
inline std::string DeadUrl(const std::string& path)
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    const uint16_t port = socket.address().port();
    socket.close();
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

using TST::WaitUntil;

} // namespace LauncherTest
