#pragma once

#include <cstddef>

namespace SYS {

// Runs `access(context)`, which reads the mapped bytes [begin, begin + length)
// of a file that another program may shrink meanwhile. A SIGBUS raised by a
// read inside that range ends the access early and gives false; the process
// goes on. Any other SIGBUS goes to the handler that was installed before.
// `access` must not allocate, lock or own anything that needs a destructor:
// it is left with siglongjmp.
bool RunGuardingBusErrors(const void* begin, std::size_t length, void (*access)(void*), void* context);

} // namespace SYS
