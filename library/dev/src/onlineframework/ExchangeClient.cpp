/*
 * Links the exchange protocol with the script table Client.Exchange in both directions. Scripts
 * call the table's methods, which go straight to the exchange client. That client reports its
 * events to this object, which was given to it as listener and which calls the script function
 * named after the event. Events that carry an item pass it as a table, the others pass plain
 * values.
 */
#include "library/dev/src/onlineframework/ExchangeClient.h"

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/BackEndClient.h"
#include "library/dev/src/onlineframework/LuaCallback.h"

namespace OnlineFramework {

// The exchange client gets this object's address as its listener, which is why the class must not
// be copied or moved while the client lives.
ExchangeClient::ExchangeClient() : client(std::make_unique<Exchange::Client>(this))
{
}

ExchangeClient::~ExchangeClient() = default;

void ExchangeClient::Initialize(NET::NetworkInterface* networkInterface, std::uint32_t streamId)
{
    client->Initialize(networkInterface, streamId);
}

void ExchangeClient::RegisterLua(LuaPlus::LuaObject& clientTable)
{
    // The table's methods work on this raw pointer, which the unique_ptr still owns. Scripts must
    // therefore not call them once this object is gone.
    Exchange::Client* const service = client.get();
    luaObject = RegisterClientTable(clientTable, "Exchange", service);
    luaObject.RegisterObjectDirect("Start", service, &Exchange::Client::Start);
    luaObject.RegisterObjectDirect("Ack", service, &Exchange::Client::Ack);
    luaObject.RegisterObjectDirect("SetMoney", service, &Exchange::Client::SetMoney);
    luaObject.RegisterObjectDirect("AddItem", service, &Exchange::Client::AddItem);
    luaObject.RegisterObjectDirect("RemoveItem", service, &Exchange::Client::RemoveItem);
    luaObject.RegisterObjectDirect("Accept", service, &Exchange::Client::Accept);
    luaObject.RegisterObjectDirect("Cancel", service, &Exchange::Client::Cancel);
    luaObject.RegisterObjectDirect("SetItem", service, &Exchange::Client::SetItem);
}

// The table as the globals hold it at the event, so that scripts may replace
// it or its functions after the registration.
template <class... A>
void ExchangeClient::CallScript(const char* name, const char* label, const A&... args)
{
    // The stored table just supplies the Lua state; the function itself is found by its path from
    // the globals. The methods must have been registered first, and the references not yet reset,
    // for an event to reach a script.
    CallLuaPath(luaObject.GetState(), {"Client", "Exchange"}, OFW_LUA_SITE("Client.Exchange", name, label), args...);
}

// Calls the script with the other avatar's id and a table that describes the item. The table has
// to be made by hand, so this cannot go through CallScript.
void ExchangeClient::CallItemScript(const char* name, const char* label, const Exchange::ItemMsg& message)
{
    LuaPlus::LuaState* const state = luaObject.GetState();
    const LuaPlus::LuaObject table = FindLuaTable(state, {"Client", "Exchange"});
    // Tested before the item table is made, so an event nobody handles costs no Lua allocation.
    if (!GetLuaField(table, name).IsFunction())
        return;
    LuaPlus::LuaObject item;
    item.AssignNewTable(state);
    item.SetNumber("id", message.id);
    item.SetNumber("typeId", message.typeId);
    item.SetNumber("quality", message.quality);
    item.SetNumber("quantity", message.quantity);
    item.SetNumber("posX", message.posX);
    item.SetNumber("posY", message.posY);
    // Uses the table found above, so the function that was tested and the one that is called come
    // from the same place.
    CallLuaField(table, OFW_LUA_SITE("Client.Exchange", name, label), message.otherAvatarId, item);
}

void ExchangeClient::HandleTimeout(unsigned int correlator)
{
    CallScript("HandleTimeout", "HandleTimeout:", correlator);
}

void ExchangeClient::HandleExchange(unsigned int correlator, const Exchange::ExchangeMsg& message)
{
    // The correlator leads in events that have one; HandleMoney, HandleCancel and the item events
    // have none and start with an avatar id.
    CallScript("HandleExchange", "HandleExchange:", correlator, message.otherAvatarId, message.text);
}

void ExchangeClient::HandleAck(unsigned int correlator, const Exchange::AckMsg& message)
{
    CallScript("HandleAck", "HandleAck:", correlator, message.otherAvatarId);
}

void ExchangeClient::HandleFailed(unsigned int correlator, const Exchange::FailedMsg& message)
{
    CallScript("HandleFailed", "HandleFailed:", correlator, message.replyCode);
}

void ExchangeClient::HandleMoney(const Exchange::MoneyMsg& message)
{
    CallScript("HandleMoney", "HandleMoney:", message.otherAvatarId, message.money);
}

void ExchangeClient::HandleAccept()
{
    CallScript("HandleAccept", "HandleAccept:");
}

void ExchangeClient::HandleSucceeded(unsigned int correlator)
{
    CallScript("HandleSucceeded", "HandleSucceeded:", correlator);
}

void ExchangeClient::HandleFinished()
{
    CallScript("HandleFinished", "HandleFinished:");
}

void ExchangeClient::HandleAddItem(const Exchange::ItemMsg& message)
{
    CallItemScript("HandleAddItem", "HandleAddItem:", message);
}

void ExchangeClient::HandleRemoveItem(const Exchange::ItemMsg& message)
{
    CallItemScript("HandleRemoveItem", "HandleRemoveItem:", message);
}

void ExchangeClient::HandleCancel(const Exchange::CancelMsg& message)
{
    CallScript("HandleCancel", "HandleCancel:", message.avatarId);
}

void ExchangeClient::HandleSetItem(const Exchange::ItemMsg& message)
{
    CallItemScript("HandleSetItem", "HandleSetItem:", message);
}

} // namespace OnlineFramework
