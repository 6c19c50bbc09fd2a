/*
 * Turns three flight messages of a network interface into calls on the cabin's Lua functions. The
 * client's constructor installs the handlers; from then on an arriving message goes through the
 * shared HandleMessage to the Process of its kind, which decodes the fields and passes them to
 * CallCabin. Decoding is finished before the script is called, so a truncated body never reaches
 * Lua with half its values. The interface must outlive the client, whose destructor looks its
 * handlers up there again.
 */
#include "arbor/src/quillon/AerolisClient.h"

#include <exception>

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/NetworkInterface.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchMessages.h"
#include "arbor/src/quillon/QuillonLog.h"

namespace Quillon {

namespace {

// Calls Cabin.<name>(...) when it is a function; a Lua error is reported.
template <class... A>
void CallCabin(const char* name, const A&... arguments)
{
    // A missing state, table or function ends the call silently: the cabin scripts need not be
    // loaded when a message arrives.
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    const LuaPlus::LuaObject cabin = state->GetGlobal("Cabin");
    if (!cabin.IsTable())
        return;
    const LuaPlus::LuaObject function = cabin.GetByName(name);
    if (!function.IsFunction())
        return;
    // Lua errors are caught here and go to the Lua error report, so they do not reach the
    // handler's own "Exception" log.
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(arguments...);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

} // namespace

AerolisClient::AerolisClient(NET::NetworkInterface* networkInterface)
    : networkInterface(networkInterface)
{
    // Without an interface the client stays inert, and the destructor makes the same check.
    if (!networkInterface)
        return;
    // No pointer to a handler is kept; the destructor finds each one again by its message code.
    networkInterface->AddMessageHandler(new FlightInfoMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new StartFlightMessageHandler(networkInterface, this));
    networkInterface->AddMessageHandler(new FlightFinishedMessageHandler(networkInterface, this));
}

AerolisClient::~AerolisClient()
{
    if (!networkInterface)
        return;
    for (const std::uint8_t code : {kFlightInfoMessage, kStartFlightMessage, kFlightFinishedMessage}) {
        // The cast gives null both for an empty slot and for a foreign handler type. The owner
        // check then spares the handlers of another client: if one has since taken code 9, that
        // one stays and only 11 and 14 are removed.
        const auto* const ours = dynamic_cast<FlightMessageHandler*>(networkInterface->GetMessageHandler(code));
        if (ours && ours->GetClient() == this)
            networkInterface->RemoveMessageHandler(code);
    }
}

FlightMessageHandler::FlightMessageHandler(NET::NetworkInterface* owner, std::uint8_t code,
                                           const AerolisClient* client)
    : NET::MessageHandler(owner, code, 0, false)
    , client(client)
{
}

// Failures end here instead of travelling up into the code that dispatches messages. MayLogFailure
// decides only about the log line; the message is dropped either way.
void FlightMessageHandler::HandleMessage(unsigned int, const NET::RefCountedMessage& message)
{
    try {
        const NET::ApplicationLayer::Entry* const entry = message.GetEntry();
        // A message without an entry is passed on as null, which the handlers treat as valid and
        // not as a failure.
        Process(entry ? &entry->second : nullptr);
    } catch (const std::exception& exception) {
        if (MayLogFailure())
            SYS_LOG_ERROR(GetLogger(), "AerolisClient", "Exception [%s]", exception.what());
    }
}

FlightInfoMessageHandler::FlightInfoMessageHandler(NET::NetworkInterface* owner, const AerolisClient* client)
    : FlightMessageHandler(owner, AerolisClient::kFlightInfoMessage, client)
{
}

void FlightInfoMessageHandler::Process(const NET::Data* body)
{
    // These zeros are what the script receives when there is no body.
    std::uint32_t first = 0;
    std::uint64_t second = 0;
    std::uint32_t third = 0;
    if (body) {
        NET::Serializer::IArchive ar(NFW::Common::AlignedBody(*body));
        // The version is not used, but it must be read to bring the archive to the first field.
        // The reads below have to keep the order of the wire: U32, U64, U32.
        NET::Serializer::ReadVersion(ar);
        NET::Serializer::ReadU32(first, ar);
        NET::Serializer::ReadU64(second, ar);
        NET::Serializer::ReadU32(third, ar);
    }
    // The values travel as doubles: a U32 is always exact, a U64 up to 2^53.
    CallCabin("Server_OnFlightInfo", static_cast<double>(first), static_cast<double>(second),
              static_cast<double>(third));
}

StartFlightMessageHandler::StartFlightMessageHandler(NET::NetworkInterface* owner, const AerolisClient* client)
    : FlightMessageHandler(owner, AerolisClient::kStartFlightMessage, client)
{
}

void StartFlightMessageHandler::Process(const NET::Data* body)
{
    std::uint64_t value = 0;
    if (body) {
        NET::Serializer::IArchive ar(NFW::Common::AlignedBody(*body));
        NET::Serializer::ReadVersion(ar);
        NET::Serializer::ReadU64(value, ar);
    }
    // Called without a body as well, then with 0.
    CallCabin("Server_OnStartFlight", static_cast<double>(value));
}

FlightFinishedMessageHandler::FlightFinishedMessageHandler(NET::NetworkInterface* owner,
                                                           const AerolisClient* client)
    : FlightMessageHandler(owner, AerolisClient::kFlightFinishedMessage, client)
{
}

// The body is never decoded, so a malformed one cannot keep the stop from the scripts.
void FlightFinishedMessageHandler::Process(const NET::Data*)
{
    CallCabin("Server_OnStopFlight");
}

} // namespace Quillon
