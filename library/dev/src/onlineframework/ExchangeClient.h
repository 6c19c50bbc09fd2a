#pragma once

#include <cstdint>
#include <memory>

#include "luaplus/LuaObject.h"
#include "msg/exchange/ExchangeClient.h"

namespace NET {
class NetworkInterface;
}

namespace OnlineFramework {

// The trade side of the hub: the exchange client it makes and owns, with
// itself as listener, and the script object "Exchange".
class ExchangeClient : public Exchange::RequestHandler
{
public:
    ExchangeClient();
    ~ExchangeClient() override;
    ExchangeClient(const ExchangeClient&) = delete;
    ExchangeClient& operator=(const ExchangeClient&) = delete;

    // Binds the exchange client and registers its eleven handlers.
    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);

    void HandleTimeout(unsigned int correlator) override;
    void HandleExchange(unsigned int correlator, const Exchange::ExchangeMsg& message) override;
    void HandleAck(unsigned int correlator, const Exchange::AckMsg& message) override;
    void HandleFailed(unsigned int correlator, const Exchange::FailedMsg& message) override;
    void HandleMoney(const Exchange::MoneyMsg& message) override;
    void HandleAccept() override;
    void HandleSucceeded(unsigned int correlator) override;
    void HandleFinished() override;
    void HandleAddItem(const Exchange::ItemMsg& message) override;
    void HandleRemoveItem(const Exchange::ItemMsg& message) override;
    void HandleCancel(const Exchange::CancelMsg& message) override;
    void HandleSetItem(const Exchange::ItemMsg& message) override;

    Exchange::Client& GetClient() const { return *client; }
    LuaPlus::LuaObject& GetLuaObject() { return luaObject; }
    void ResetScriptReferences() { luaObject.Reset(); }

private:
    LuaPlus::LuaObject luaObject;
    std::unique_ptr<Exchange::Client> client;
};

} // namespace OnlineFramework
