#include "testsupport/Descriptors.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace TST {

std::set<std::string> OwnDescriptorTargets()
{
    std::set<std::string> targets;
    DIR* const dir = ::opendir("/proc/self/fd");
    if (!dir)
        return targets;
    while (const dirent* entry = ::readdir(dir)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length > 0)
            targets.insert(std::string(target, std::size_t(length)));
    }
    ::closedir(dir);
    return targets;
}

std::set<std::string> InheritableSocketsAndPipes()
{
    std::set<std::string> found;
    DIR* const dir = ::opendir("/proc/self/fd");
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        char target[PATH_MAX];
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
        if (length <= 0)
            continue;
        const std::string text(target, std::size_t(length));
        const int flags = ::fcntl(std::atoi(entry->d_name), F_GETFD);
        if ((text.rfind("socket:", 0) == 0 || text.rfind("pipe:", 0) == 0) && flags != -1 && !(flags & FD_CLOEXEC))
            found.insert(std::string(entry->d_name) + " " + text);
    }
    ::closedir(dir);
    return found;
}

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
    for (const std::string& target : targets)
        if (target.rfind("socket:", 0) == 0)
            sockets.insert(target);
    return sockets;
}

} // namespace TST
