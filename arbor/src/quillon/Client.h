#pragma once

#include <string>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/onlineframework/ModuleBehavior.h"
#include "arbor/src/quillon/AerolisClient.h"
#include "arbor/src/quillon/PlumoraClient.h"
#include "arbor/src/training/Client.h"

namespace Quillon {

// What the city adds to the online hub: the services embedded in the city,
// their Lua tables, the login partition announced to the sport and exchange
// services, and the hub's events. The hub owns it.
class Client : public OnlineFramework::SpecificBehavior, public virtual LuaPlus::Bound
{
public:
    // The sport and match services, then the exchange, in announcing order.
    static const char* const kRegisteredServices[13];

    Client();
    ~Client() override;

    // Once per behaviour object: empties the hub's game-server name, then
    // connects the embedded services.
    void ConnectEmbeddedServices() override;
    // "Client"."Quillon" (kept when it exists) with its "__object".
    void RegisterLua(LuaPlus::LuaObject& clientTable) override;
    void Update(const ACE_Time_Value& maxWait) override;
    void HandleEvent(int event) override;
    // Announces the login partition to each service of kRegisteredServices.
    void OnAvatarSelected() override;
    // The zone's training service code.
    void OnSpawnAck(const std::string& instanceCode) override;
    void OnConnectionDrop(std::uint32_t streamId) override;

    bool AreEmbeddedServicesConnected() const { return embeddedServicesConnected; }
    training::client::Client& GetTrainingClient() { return trainingClient; }
    AerolisClient& GetAerolisClient() { return aerolisClient; }
    PlumoraClient& GetPlumoraClient() { return plumoraClient; }

private:
    training::client::Client trainingClient;
    // Bound to the hub's main connection.
    AerolisClient aerolisClient;
    bool embeddedServicesConnected = false;
    PlumoraClient plumoraClient;
};

} // namespace Quillon
