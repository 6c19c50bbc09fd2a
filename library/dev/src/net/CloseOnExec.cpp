#include "net/CloseOnExec.h"

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>

namespace NET {

namespace {

std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* const folder = ::opendir("/proc/self/fd");
    if (!folder)
        return open;
    const int own = ::dirfd(folder);
    while (const dirent* const entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int descriptor = std::atoi(entry->d_name);
        if (descriptor != own)
            open.insert(descriptor);
    }
    ::closedir(folder);
    return open;
}

} // namespace

bool SetCloseOnExec(ACE_HANDLE handle)
{
    if (handle == ACE_INVALID_HANDLE)
        return false;
    const int flags = ::fcntl(handle, F_GETFD);
    return flags != -1 && ((flags & FD_CLOEXEC) != 0 || ::fcntl(handle, F_SETFD, flags | FD_CLOEXEC) == 0);
}

NewDescriptorsCloseOnExec::NewDescriptorsCloseOnExec()
    : before(OpenDescriptors())
{
}

NewDescriptorsCloseOnExec::~NewDescriptorsCloseOnExec()
{
    for (const int descriptor : OpenDescriptors())
        if (before.count(descriptor) == 0)
            SetCloseOnExec(descriptor);
}

} // namespace NET
