/*
 * Marks a descriptor close-on-exec, reading its flags first so that the others survive the write.
 */
#include "library/dev/src/sys/CloseOnExec.h"

#include <fcntl.h>

namespace SYS {

bool SetCloseOnExec(int descriptor)
{
    if (descriptor < 0)
        return false;
    const int flags = ::fcntl(descriptor, F_GETFD);
    return flags != -1 && ((flags & FD_CLOEXEC) != 0 || ::fcntl(descriptor, F_SETFD, flags | FD_CLOEXEC) == 0);
}

} // namespace SYS
