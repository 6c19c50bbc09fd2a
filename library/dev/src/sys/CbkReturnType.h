#pragma once

namespace BL {

// What a handler of a stop-or-continue signal answers: 0 consumes the event
// (later handlers and the default processing do not run), 1 passes it on.
using CbkReturnType = int;

constexpr CbkReturnType eCbkStop = 0;
constexpr CbkReturnType eCbkContinue = 1;

} // namespace BL
