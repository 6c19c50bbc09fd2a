#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/javanet/Client.h"

namespace JavaNET {

// Owns the proxy S of a callback-style client and drives it as a client: every
// operation goes to the proxy unchanged (so SetRequestTimeout(0) is refused there).
template <class S>
class ClientContainer : public ClientInterface
{
public:
    ClientContainer() = default;
    ~ClientContainer() override { delete service; }
    ClientContainer(const ClientContainer&) = delete;
    ClientContainer& operator=(const ClientContainer&) = delete;

    // Takes the proxy; the one held before is deleted.
    void SetService(S* newService)
    {
        if (newService == service)
            return;
        delete service;
        service = newService;
    }
    S* GetService() const { return service; }

    void Connect() override
    {
        if (service)
            service->Connect();
    }
    void SetJavaConnectionParameters(const std::string& host, unsigned short port, const std::string& requestPath,
                                     unsigned int connectionCount, bool useProxy, const ACE_INET_Addr& proxyAddress,
                                     bool enableAutoRetry) override
    {
        if (service)
            service->SetJavaConnectionParameters(host, port, requestPath, connectionCount, useProxy, proxyAddress,
                                                 enableAutoRetry);
    }
    void SetImplementation(ClientBaseImpl* implementation) override
    {
        if (service)
            service->SetImplementation(implementation);
    }
    void HandleEvents(ACE_Time_Value maxWait) override
    {
        if (service)
            service->HandleEvents(maxWait);
    }
    void Update() override
    {
        if (service)
            service->Update();
    }
    void SetProxyUsage(bool useProxy, const ACE_INET_Addr& proxyAddress) override
    {
        if (service)
            service->SetProxyUsage(useProxy, proxyAddress);
    }
    void SetRequestTimeout(const std::uint64_t milliseconds) override
    {
        if (service)
            service->SetRequestTimeout(milliseconds);
    }
    void SetMaxBufferSizes(unsigned int input, unsigned int output) override
    {
        if (service)
            service->SetMaxBufferSizes(input, output);
    }

private:
    S* service = nullptr;
};

} // namespace JavaNET
