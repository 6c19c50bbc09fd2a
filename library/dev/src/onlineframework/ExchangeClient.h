#pragma once

#include <cstdint>
#include <memory>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/msg/exchange/ExchangeClient.h"

namespace NET {
class NetworkInterface;
}

namespace OnlineFramework {

// The trade side of the hub: the exchange client it makes and owns, with
// itself as listener, and the script table "Client"."Exchange", whose
// functions of the events' names are looked up anew at each event.
class ExchangeClient : public Exchange::RequestHandler
{
public:
    ExchangeClient();
    ~ExchangeClient() override;
    ExchangeClient(const ExchangeClient&) = delete;
    ExchangeClient& operator=(const ExchangeClient&) = delete;

    // Binds the exchange client and registers its eleven handlers.
    void Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId);

    // "Exchange" in the "Client" table, made when it is none, with the eight
    // typed methods on the exchange client (its "__object").
    void RegisterLua(LuaPlus::LuaObject& clientTable);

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
    template <class... A>
    void CallScript(const char* name, const char* label, const A&... args);
    void CallItemScript(const char* name, const char* label, const Exchange::ItemMsg& message);

    LuaPlus::LuaObject luaObject;
    std::unique_ptr<Exchange::Client> client;
};

} // namespace OnlineFramework
