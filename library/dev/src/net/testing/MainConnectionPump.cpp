/*
 * Runs one frame of work for a connection without blocking; the result reflects the queued
 * messages alone, not the two event passes before them.
 */
#include "library/dev/src/net/testing/MainConnectionPump.h"

#include <ace/Time_Value.h>

#include "library/dev/src/net/ClientServerNetworkInterface.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"

namespace NETTEST {

bool PumpMainConnection(NET::MtClientServerNetworkInterface& connection)
{
    NET::NetworkInterfaceManager::GetInstance()->HandleEvents(ACE_Time_Value::zero);
    connection.HandleEvents(ACE_Time_Value::zero);
    return connection.HandleQueuedMessages();
}

} // namespace NETTEST
