#pragma once

#include <cstdint>

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/net/Data.h"

namespace NET {
class Message;
class NetworkInterface;
} // namespace NET

namespace Arbor {
namespace Client {

class SportClient;
class TimeTrialActionHandler;

enum TimeTrialMessage : std::uint8_t
{
    kReadyForTrialMessage = 17,
    kStartTrialMessage = 24,
    kTrialOverMessage = 25,
};

struct StartTrialBody
{
    std::uint32_t avatarId = 0;
    // Synchronised-clock milliseconds.
    std::uint64_t startDateInMs = 0;
};

// Version 0, then the avatar id.
NET::Data WriteReadyForTrial(std::uint32_t avatarId);
NET::Data WriteTrialOver(std::uint32_t avatarId);
// Any version reads as 0; false when the packet has no entry at the index,
// NET::Serializer::Exception on a body that does not decode.
bool ReadStartTrial(const NET::Message& message, std::uint32_t index, StartTrialBody& body);
bool ReadTrialOver(const NET::Message& message, std::uint32_t index, std::uint32_t& avatarId);

// The time-trial messages of a sport's network client: Ready For Trial and
// Trial Is Over go out through the client's SendMessage (so a recording
// client records them), Start Trial and Trial Is Over come in through two
// queued handlers to the action handler. GameEngine.Network.TimeTrial for
// the scripts. Neither the client nor the action handler is owned.
class TimeTrialClient : public virtual LuaPlus::Bound
{
public:
    TimeTrialClient(SportClient* client, TimeTrialActionHandler* handler);
    // Takes its handlers off the interface they were added to, so none is
    // left pointing at a client that is gone; the interface must outlive it.
    virtual ~TimeTrialClient();
    TimeTrialClient(const TimeTrialClient&) = delete;
    TimeTrialClient& operator=(const TimeTrialClient&) = delete;

    virtual void RegisterMessageHandlers();
    void UnregisterMessageHandlers();
    // The table "TimeTrial" inside `table` (GameEngine.Network).
    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    void SendReadyForTrial();
    void SendTrialOver();

    SportClient* GetSportClient() const { return client; }
    TimeTrialActionHandler* GetActionHandler() const { return handler; }

protected:
    // The sport client's interface, null without one; remembered as the one
    // the handlers went to.
    NET::NetworkInterface* InterfaceForHandlers();

private:
    SportClient* client;
    TimeTrialActionHandler* handler;
    NET::NetworkInterface* registeredOn = nullptr;
    LuaPlus::LuaObject luaTable;
};

} // namespace Client
} // namespace Arbor
