/*
 * Marks descriptors close-on-exec, singly or by comparison: a scope object lists the process's
 * open descriptors when built, lists them again when destroyed and marks the newcomers.
 */
#include "library/dev/src/net/CloseOnExec.h"

#include <cstdlib>

#include <dirent.h>

#include "library/dev/src/sys/CloseOnExec.h"

namespace NET {

namespace {

std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* const folder = ::opendir("/proc/self/fd");
    if (!folder)
        return open;
    // The listing itself opens a descriptor, gone once the folder is closed, so it is left out.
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
    return handle != ACE_INVALID_HANDLE && SYS::SetCloseOnExec(handle);
}

NewDescriptorsCloseOnExec::NewDescriptorsCloseOnExec()
    : before(OpenDescriptors())
{
}

NewDescriptorsCloseOnExec::~NewDescriptorsCloseOnExec()
{
    // Descriptors opened meanwhile by other threads are marked too.
    for (const int descriptor : OpenDescriptors())
        if (before.count(descriptor) == 0)
            SetCloseOnExec(descriptor);
}

} // namespace NET
