#pragma once

#include <set>

#include <ace/os_include/os_fcntl.h>

namespace NET {

// Every descriptor of the layer is closed on exec: a program the client
// starts (a browser, a bug report sender) must not inherit its sockets.

// Sets FD_CLOEXEC; false when the handle is not open.
bool SetCloseOnExec(ACE_HANDLE handle);

// Marks every descriptor opened while it lives, for those ACE opens out of
// reach (a reactor's notification pipe).
class NewDescriptorsCloseOnExec
{
public:
    NewDescriptorsCloseOnExec();
    ~NewDescriptorsCloseOnExec();
    NewDescriptorsCloseOnExec(const NewDescriptorsCloseOnExec&) = delete;
    NewDescriptorsCloseOnExec& operator=(const NewDescriptorsCloseOnExec&) = delete;

private:
    std::set<int> before;
};

} // namespace NET
