/*
 * Reads /proc/self/fd to tell which files, sockets and pipes this process holds and which of them
 * a started program would inherit. One walk over the folder feeds both the plain list of targets
 * and the filtered list of sockets and pipes, and the search by peer port works on the latter. A
 * second route has a child's shell write its own descriptors to a file, which is then read back
 * here.
 */
#include "library/dev/src/testsupport/Descriptors.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TST {

namespace {

// Each open descriptor of this process with what it points at.
template <class Visit>
void ForEachDescriptor(const Visit& visit)
{
    DIR* const dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        // readlink returns the length and adds no terminator, hence the explicit size. The "." and
        // ".." entries are not links, so they give -1 and are skipped.
        if (length > 0)
            visit(entry->d_name, std::string(target, std::size_t(length)));
    }
    ::closedir(dir);
}

} // namespace

std::set<std::string> OwnDescriptorTargets()
{
    std::set<std::string> targets;
    ForEachDescriptor([&](const char*, const std::string& target) { targets.insert(target); });
    return targets;
}

std::set<std::string> InheritableSocketsAndPipes()
{
    std::set<std::string> found;
    ForEachDescriptor([&](const char* descriptor, const std::string& target) {
        // F_GETFD yields -1 for a descriptor that is no longer open; the check below keeps that
        // from being read as a set of flags.
        const int flags = ::fcntl(std::atoi(descriptor), F_GETFD);
        if ((target.rfind("socket:", 0) == 0 || target.rfind("pipe:", 0) == 0) && flags != -1 && !(flags & FD_CLOEXEC))
            found.insert(std::string(descriptor) + " " + target);
    });
    return found;
}

std::set<int> InheritableSocketsConnectedTo(uint16_t port)
{
    std::set<int> found;
    for (const std::string& entry : InheritableSocketsAndPipes()) {
        // atoi stops at the space: "7 socket:[1234]" gives 7.
        const int descriptor = std::atoi(entry.c_str());
        sockaddr_storage peer{};
        socklen_t length = sizeof(peer);
        // Pipes and sockets without a peer, such as listening ones, fail here and are passed over.
        if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
            continue;
        uint16_t peerPort = 0;
        if (peer.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
        else if (peer.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
        if (peerPort == port)
            found.insert(descriptor);
    }
    return found;
}

// The path is put between single quotes, so it must not contain one itself.
std::string ListInheritedDescriptorsCommand(const std::string& listingPath)
{
    // $$ is the shell itself: readlink's own descriptors are not listed; the
    // descriptor the shell reads the folder with is gone when its turn comes.
    return "for f in /proc/$$/fd/*; do readlink \"$f\" || :; done > '" + listingPath + "'";
}

std::set<std::string> ReadDescriptorListing(const std::string& listingPath)
{
    std::set<std::string> targets;
    std::ifstream in(listingPath);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            targets.insert(line);
    return targets;
}

std::set<std::string> Sockets(const std::set<std::string>& targets)
{
    std::set<std::string> sockets;
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    for (const std::string& target : targets)
        if (target.rfind("socket:", 0) == 0)
            sockets.insert(target);
    return sockets;
}

} // namespace TST
