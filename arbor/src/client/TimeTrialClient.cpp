/*
 * Encodes and decodes the time-trial message bodies and connects them to a sport client's network
 * interface and to Lua. Incoming codes reach this object through two handlers added by
 * RegisterMessageHandlers; outgoing ones start from the two Send methods, which scripts can call.
 * registeredOn remembers where the handlers went, so that the destructor can take them off even if
 * the client's interface has changed since.
 */
#include "arbor/src/client/TimeTrialClient.h"

#include <vector>

#include "arbor/src/client/SportClient.h"
#include "arbor/src/client/TimeTrialActionHandler.h"
#include "arbor/src/client/TrialMessageHandlers.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"

namespace Arbor {
namespace Client {

namespace {

const unsigned int kTrialVersion = 0;

// Shared by two messages with the same body: for avatar 7 both hold version 0, then 7. Only the
// message code, 17 or 25, tells them apart.
NET::Data WriteAvatarBody(std::uint32_t avatarId)
{
    NET::Serializer::OArchive ar;
    NET::Serializer::WriteVersion(kTrialVersion, ar);
    NET::Serializer::WriteU32(avatarId, ar);
    return NET::Serializer::GetData(ar);
}

// The entry's body after its version word, which is read and not checked.
template <class Reader>
bool ReadTrialBody(const NET::Message& message, std::uint32_t index, Reader read)
{
    const std::vector<NET::ApplicationLayer::Entry>& entries = message.GetApplicationLayer().GetMessages();
    // With two entries, index 2 returns false here and the caller's output is left untouched.
    if (index >= entries.size())
        return false;
    NET::Serializer::IArchive ar(NFW::Common::AlignedBody(entries[index].second));
    NET::Serializer::ReadVersion(ar);
    read(ar);
    return true;
}

} // namespace

NET::Data WriteReadyForTrial(std::uint32_t avatarId)
{
    return WriteAvatarBody(avatarId);
}

NET::Data WriteTrialOver(std::uint32_t avatarId)
{
    return WriteAvatarBody(avatarId);
}

bool ReadStartTrial(const NET::Message& message, std::uint32_t index, StartTrialBody& body)
{
    return ReadTrialBody(message, index, [&body](NET::Serializer::IArchive& ar) {
        // Read in the order of the stream, avatar id before date; swapping the two would misread
        // both fields.
        NET::Serializer::ReadU32(body.avatarId, ar);
        NET::Serializer::ReadU64(body.startDateInMs, ar);
    });
}

bool ReadTrialOver(const NET::Message& message, std::uint32_t index, std::uint32_t& avatarId)
{
    return ReadTrialBody(message, index, [&avatarId](NET::Serializer::IArchive& ar) {
        NET::Serializer::ReadU32(avatarId, ar);
    });
}

TimeTrialClient::TimeTrialClient(SportClient* client, TimeTrialActionHandler* handler)
    : client(client)
    , handler(handler)
{
}

TimeTrialClient::~TimeTrialClient()
{
    if (registeredOn) {
        for (const std::uint8_t code : {kStartTrialMessage, kTrialOverMessage}) {
            const auto* const ours = dynamic_cast<TrialMessageHandler*>(registeredOn->GetMessageHandler(code));
            // Another client may have put its own handler on this code since; only one that points
            // back here is removed.
            if (ours && ours->GetTimeTrialClient() == this)
                registeredOn->RemoveMessageHandler(code);
        }
    }
    // Scripts can keep the table longer than this object lives, so its link to the object is
    // cleared; the test skips a table that was never made.
    if (luaTable.IsTable())
        luaTable.SetNil("__object");
}

NET::NetworkInterface* TimeTrialClient::InterfaceForHandlers()
{
    NET::ClientNetworkInterface* const networkInterface = client ? client->GetNetworkInterface() : nullptr;
    // Left alone when there is no interface now, so an earlier registration is still known to the
    // destructor.
    if (networkInterface)
        registeredOn = networkInterface;
    return networkInterface;
}

void TimeTrialClient::RegisterMessageHandlers()
{
    NET::NetworkInterface* const networkInterface = InterfaceForHandlers();
    if (!networkInterface)
        return;
    // The handlers are created here but no pointer to them is kept; the destructor finds them
    // again by message code.
    networkInterface->AddMessageHandler(new StartTrialMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new TrialOverMessageHandler(networkInterface, this));
}

void TimeTrialClient::UnregisterMessageHandlers()
{
    NET::ClientNetworkInterface* const networkInterface = client ? client->GetNetworkInterface() : nullptr;
    if (!networkInterface)
        return;
    networkInterface->RemoveMessageHandler(kStartTrialMessage);
    networkInterface->RemoveMessageHandler(kTrialOverMessage);
    // Cleared only when the handlers came off that same interface; otherwise the destructor still
    // has the earlier one to check.
    if (registeredOn == networkInterface)
        registeredOn = nullptr;
}

void TimeTrialClient::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    if (!table.IsTable())
        return;
    luaTable = table.CreateTable("TimeTrial");
    LuaPlus::BindObject(luaTable, this);
    luaTable.RegisterObjectDirect("SendReadyForTrial", this, &TimeTrialClient::SendReadyForTrial);
    luaTable.RegisterObjectDirect("SendTrialOver", this, &TimeTrialClient::SendTrialOver);
}

void TimeTrialClient::SendReadyForTrial()
{
    if (client && client->GetNetworkInterface())
        client->SendMessage(kReadyForTrialMessage, WriteReadyForTrial(client->GetAvatarId()));
}

void TimeTrialClient::SendTrialOver()
{
    if (client && client->GetNetworkInterface())
        client->SendMessage(kTrialOverMessage, WriteTrialOver(client->GetAvatarId()));
}

} // namespace Client
} // namespace Arbor
