#include "library/dev/src/javanet/testing/ProxyRoad.h"

#include <chrono>

#include <ace/Select_Reactor.h>

#include "library/dev/src/javanet/Client.h"

namespace JAVANETTEST {

ProxyRoad::ProxyRoad()
    : reactor(new ACE_Select_Reactor, true)
    , service(&reactor)
    , connection(&reactor)
{
}

ProxyRoad::~ProxyRoad()
{
    connection.CloseAll();
}

bool ProxyRoad::Open()
{
    if (!service.Listen())
        return false;
    streamId = connection.ConnectNonBlocking(service.GetAddress(), 0x20000, 0x20000, this, false);
    if (streamId == 0 || !PumpUntil([&] { return complete || failed; }, 5000) || !complete)
        return false;
    transport.SetConnectionParameters(connection, streamId);
    return true;
}

void ProxyRoad::Attach(JavaNET::Client& client)
{
    client.SetImplementation(&transport);
    client.Connect();
    clients.push_back(&client);
}

bool ProxyRoad::PumpUntil(const std::function<bool()>& done, std::uint64_t milliseconds, long waitMicroseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        ACE_Time_Value wait(0, waitMicroseconds);
        reactor.handle_events(&wait);
        service.HandleQueuedMessages();
        connection.HandleQueuedMessages();
        for (JavaNET::Client* const client : clients)
            client->Update();
    }
    return true;
}

} // namespace JAVANETTEST
