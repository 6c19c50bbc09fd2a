#include "p2p/P2pClient.h"

#include "net/ClientServerNetworkInterface.h"
#include "net/Message.h"
#include "p2p/P2pLog.h"

namespace P2P {

P2pClient::P2pClient(NET::ClientServerNetworkInterface* networkInterface, unsigned int mainStreamId,
                     unsigned short, unsigned int)
    : networkInterface(networkInterface)
    , mainStreamId(mainStreamId)
{
}

P2pClient::~P2pClient() = default;

void P2pClient::SendMessageToServer(const NET::Message& message)
{
    if (!networkInterface) {
        SYS_LOG_ERROR(GetLogger(), "P2pClient", "SendMessageToServer without network interface");
        return;
    }
    NET::Message copy = message.Clone(false);
    networkInterface->PushMessageToStream(mainStreamId, copy);
}

} // namespace P2P
