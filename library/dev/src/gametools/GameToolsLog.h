#pragma once

#include "library/dev/src/hsm/HsmLog.h"

namespace GameTools {

// The tools log as the state machines they drive do, through one logger for
// all the module's files: a module is compiled a few files at a time as one
// unit, where file-local names must not repeat.
using HSM::logger;

} // namespace GameTools
