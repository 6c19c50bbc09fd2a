#pragma once

namespace NET {

// Starts the network layer once per process: ACE, the process-wide reactor
// on its own thread ("NET Coroutine") and the default stack "NET". Later
// calls only initialise ACE again. Throws std::runtime_error when the reactor
// cannot be initialised.
void Initialize();

} // namespace NET
