#pragma once

namespace NET { class MtClientServerNetworkInterface; }

namespace NETTEST {

// One frame of the main connection's owner, in its order: the interface
// manager's pump without waiting, the interface's pending connection events
// and timer callbacks, then its queued messages to their handlers. True when
// a message handler ran.
bool PumpMainConnection(NET::MtClientServerNetworkInterface& connection);

} // namespace NETTEST
