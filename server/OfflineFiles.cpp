/*
 * Formats the three text files that tell the client, the launcher and a waiting program where the
 * server listens, and puts such text on disk. The formatters only build strings, so any port they
 * are given must already be bound; WriteFileAtomically then takes the finished text together with
 * its target path.
 */
#include "server/OfflineFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace BriskServer {

std::string FormatOfflineConfig(std::uint16_t port, std::uint16_t clockPort, const std::string& baseUrl)
{
    return "// Written by brisk-server at its start: the client's road to it.\n"
           "[Server]\n"
           "Name = 127.0.0.1\n"
           "Port = " + std::to_string(port) + "\n"
           "TimeServerName = 127.0.0.1\n"
           "TimeServerPort = " + std::to_string(clockPort) + "\n"
           "MaintenanceURL = \"\"\n"
           + (baseUrl.empty() ? std::string() : "BaseUrl = \"" + baseUrl + "\"\n");
}

std::string FormatLauncherConfig(std::uint16_t httpPort)
{
    return "; Written by brisk-server at its start: the launcher's road to it.\n"
           "[Server]\n"
           "LauncherURL=http://127.0.0.1:" + std::to_string(httpPort)
           + "/launcher/launcher.php?cur=%1&lang=%2&brand=%3&ref=%4\n";
}

std::string FormatReadyFile(std::uint16_t port, std::uint16_t clockPort, std::uint16_t httpPort)
{
    return "main=" + std::to_string(port) + "\nclock=" + std::to_string(clockPort) + "\n"
           + (httpPort ? "http=" + std::to_string(httpPort) + "\n" : std::string());
}

bool WriteFileAtomically(const std::string& path, const std::string& content, std::string& reason)
{
    // The process id keeps two servers that write the same target from sharing a temporary file,
    // and staying in the target's directory keeps the rename within one file system.
    const std::string temporary = path + ".tmp." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        // write may take fewer bytes than asked, so each pass goes on from what is already
        // written; an interrupted call is simply repeated.
        const ssize_t n = write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // close comes first because it can still report a failed write, in which case the old target
    // stays untouched.
    if (close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace BriskServer
