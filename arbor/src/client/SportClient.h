#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/nfw/Client.h"

class SYS_Option;

namespace Arbor {
namespace Client {

// An empty polymorphic part every sport client carries.
class Client
{
public:
    virtual ~Client();
};

// The sport network client of the game client; each sport's network object
// derives from it and adds its Lua methods after these. It binds the match
// client to the hub's main connection, the hub's game service code, the
// session, the avatar service's activity and the input idle time.
class SportClient : public NFW::Client::Client
{
public:
    explicit SportClient(const std::string& sportName = std::string());
    // Hands the city back the hub as it expects it: notifications on and
    // the avatar service's handlers registered again.
    ~SportClient() override;

    void Reset() override;
    // The three bytes of the hub's game service code; sent only when one
    // of them is not zero.
    bool HasHeaderExtension() override;
    std::string GetHeaderExtension() override;
    void SendEntry() override;
    void SendSpectatorEntry() override;
    // Waits for the clock synchronisation first.
    void SendReady() override;
    // A status whose start time has passed is logged and dropped.
    void HandleStartingStatus(const NFW::Common::StartingStatus& status) override;
    // The hub's main connection and stream.
    void InitializeConnection() override;
    void OnEntryAnswerTimeout() override;
    void OnReadyAnswerTimeout() override;
    virtual std::uint32_t GetSessionAvatarId();

    using NFW::Client::Client::Initialize;
    // Stores the activity reported at entry, then the match client's start
    // as the session's avatar.
    void Initialize(std::int32_t activity, NET::Synchronizer* synchronizer, LuaPlus::LuaState* state,
                    SYS_Option& options);

    const std::string& GetSportName() const { return sportName; }
    std::int32_t GetActivity() const { return activity; }
    void SetActivity(std::int32_t value) { activity = value; }

protected:
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;

private:
    void SendActivity();

    std::string sportName;
    std::int32_t activity = 1;
    Arbor::Client::Client client;
};

} // namespace Client
} // namespace Arbor
