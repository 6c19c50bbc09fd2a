/*
 * Carries a training session between Lua scripts and the training service. Connect registers
 * handlers for the incoming messages and fixes the stream; RegisterLua exposes the requests as
 * functions of the global Training table. Each request fills a record from the arguments and the
 * remembered spawn, and Send wraps it in a message marked with the service code. A spawn is the
 * exception: SendSpawn only stores it, and SetServiceCode sends it once the code is known.
 */
#include "arbor/src/training/Client.h"

#include <stdexcept>

#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/Message.h"
#include "arbor/src/training/Actions.h"
#include "arbor/src/training/MessageHandlers.h"
#include "arbor/src/training/TrainingLog.h"

namespace training {
namespace client {

namespace {

// RemoveHandlers looks up just these codes, so a handler that Connect adds under a code not listed
// here would stay registered after its client is gone. Codes that are only sent need no entry.
const std::uint8_t kHandledCodes[] = {common::kEnterTrainingMessage, common::kTrainingRewardsMessage,
                                      common::kTrainingStartMessage, common::kHighScoreInsertedMessage,
                                      common::kTrainingResultsMessage};

// Lua numbers truncated toward zero; one that no int32 holds (NaN
// included) is the script's error.
std::int32_t CheckInteger(lua_State* L, int index)
{
    return LuaPlus::CheckIntegral<std::int32_t>(L, index);
}

} // namespace

Client::Client() = default;

Client::~Client()
{
    // The network interface given to Connect must still exist here, because the handlers are
    // looked up through it.
    RemoveHandlers();
    // Scripts can keep the table longer than the client lives, so its link to the object is
    // cleared. Without an earlier RegisterLua there is no table to clear.
    if (table.IsTable())
        table.SetNil("__object");
}

void Client::RemoveHandlers()
{
    if (!networkInterface)
        return;
    for (const std::uint8_t code : kHandledCodes) {
        const auto* const ours =
            dynamic_cast<common::CommonMessageHandler*>(networkInterface->GetMessageHandler(code));
        // The cast gives null for an empty slot or a foreign handler type, and the tag tells this
        // client's handlers from those of another client on the same interface. Without the tag
        // check, destroying an old client could remove its successor's handlers.
        if (ours && ours->GetTag() == this)
            networkInterface->RemoveMessageHandler(code);
    }
}

void Client::Connect(NET::ClientNetworkInterface& networkInterface_, unsigned int streamId_)
{
    networkInterface = &networkInterface_;
    NET::ClientNetworkInterface* const owner = networkInterface;
    owner->AddMessageHandler(new ReplyMessageHandler(owner, this));
    owner->AddMessageHandler(new RewardsMessageHandler(owner, this, luaState));
    owner->AddMessageHandler(new StartReplyMessageHandler(owner, this, luaState));
    owner->AddMessageHandler(new HighScoreInsertedHandler(owner, this, luaState));
    owner->AddMessageHandler(new ResultReplyMessageHandler(owner, this, luaState));
    streamId = streamId_;
    // The handlers are registered by now even when stream 0 is refused. The interface stays stored
    // after the throw, so the destructor can still take them off.
    if (streamId == 0) {
        SYS_LOG_ERROR(GetLogger(), "Client", "Connect called when not connected");
        // Nothing would reach the service on stream 0: the caller learns it.
        throw std::runtime_error("Connect called when not connected");
    }
}

void Client::RegisterLua(LuaPlus::LuaObject globals)
{
    if (!globals.IsTable())
        return;
    // An existing table is kept, so fields that scripts have already put there, such as Engine and
    // isInMachine, survive.
    table = globals.GetByName("Training");
    if (!table.IsTable())
        table = globals.CreateTable("Training");
    LuaPlus::BindObject(table, this);
    table.RegisterObjectFunctor("SendSpawn", this, &Client::LuaSendSpawn);
    table.RegisterObjectFunctor("RequestStart", this, &Client::LuaRequestStart);
    table.RegisterObjectFunctor("RequestRest", this, &Client::LuaRequestRest);
    table.RegisterObjectFunctor("EndSequence", this, &Client::LuaEndSequence);
    table.RegisterObjectFunctor("GetMachineResult", this, &Client::LuaGetMachineResult);
}

void Client::SetServiceCode(const std::string& code)
{
    serviceCode = code;
    if (!spawnPending)
        return;
    // Cleared before sending, so each stored spawn goes out once: after SendSpawn(12, "a"), the
    // first SetServiceCode sends id 12 and a second one sends nothing. Connect has to come first,
    // since Send drops messages without an interface but the flag is cleared all the same.
    spawnPending = false;
    common::SpawnAction spawn;
    // The wire field is unsigned, so a negative id wraps: -1 goes out as 4294967295.
    spawn.id = static_cast<std::uint32_t>(id);
    spawn.spawnName = spawnName;
    Send(common::kEnterTrainingMessage, common::WriteBody(spawn));
}

void Client::QuitMachineIfInside()
{
    if (!luaState)
        return;
    try {
        const LuaPlus::LuaObject training = luaState->GetGlobal("Training");
        if (!training.IsTable())
            return;
        const LuaPlus::LuaObject inside = training.GetByName("isInMachine");
        // Only a real boolean true counts; a missing field, 1 or "true" means there is nothing to
        // quit.
        if (!inside.IsBoolean() || !inside.GetBoolean())
            return;
        const LuaPlus::LuaObject engine = training.GetByName("Engine");
        if (!engine.IsTable())
            return;
        const LuaPlus::LuaObject quit = engine.GetByName("QuitMachine");
        if (!quit.IsFunction())
            return;
        const LuaPlus::LuaFunction<void> call(quit);
        // The engine table is passed as self, as in Engine:QuitMachine(). A LuaException raised on
        // the way is reported below and does not reach the caller.
        call(engine);
    } catch (const LuaPlus::LuaException& exception) {
        LUA::ReportException(exception);
    }
}

void Client::SendSpawn(std::int32_t id_, const std::string& spawnName_)
{
    id = id_;
    spawnName = spawnName_;
    // A second call before the service code arrives replaces the first, so only the latest spawn
    // is sent.
    spawnPending = true;
}

void Client::RequestStart(const std::string& startCode, std::int32_t startValue1, std::int32_t startValue2)
{
    common::StartAction start;
    start.id = static_cast<std::uint32_t>(id);
    start.startCode = startCode;
    // The name comes from the last SendSpawn, not from the caller; resultText and both flags keep
    // their defaults.
    start.spawnName = spawnName;
    start.startValue1 = startValue1;
    start.startValue2 = startValue2;
    Send(common::kTrainingStartMessage, common::WriteBody(start));
}

void Client::RequestRest()
{
    Send(common::kTrainingRestMessage, common::WriteBody(common::RestRequest()));
}

void Client::EndSequence(const std::string& sequenceData)
{
    common::EndAction end;
    end.id = static_cast<std::uint32_t>(id);
    end.sequenceData = sequenceData;
    Send(common::kTrainingEndMessage, common::WriteBody(end));
}

void Client::GetMachineResult(bool requestFlag)
{
    common::RequestResultAction request;
    request.id = static_cast<std::uint32_t>(id);
    request.requestFlag = requestFlag;
    Send(common::kRequestResultsMessage, common::WriteBody(request));
}

void Client::Send(std::uint8_t code, const NET::Data& body)
{
    // Requests made before Connect are dropped silently.
    if (!networkInterface)
        return;
    NET::Message message;
    message.Create();
    // Exactly three characters are used: "ab" is padded with a zero and "abcd" loses its d.
    char extension[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3 && i < serviceCode.size(); ++i)
        extension[i] = serviceCode[i];
    message.GetSessionLayer().SetServiceCode(extension);
    message.GetApplicationLayer().AddMessage(code, body);
    networkInterface->PushMessageToStream(streamId, message);
}

// Lua errors unwind these frames without destructors: the arguments are
// checked before any object lives here.
int Client::LuaSendSpawn(Client& client, lua_State* L)
{
    const std::int32_t id = CheckInteger(L, 2);
    const char* const name = luaL_checkstring(L, 3);
    client.SendSpawn(id, name);
    return 0;
}

int Client::LuaRequestStart(Client& client, lua_State* L)
{
    // Slots 2 and 4 are not read, so scripts must keep the argument positions even for values that
    // have no effect here.
    const char* const code = luaL_checkstring(L, 3);
    const std::int32_t value1 = CheckInteger(L, 5);
    const std::int32_t value2 = CheckInteger(L, 6);
    client.RequestStart(code, value1, value2);
    return 0;
}

int Client::LuaRequestRest(Client& client, lua_State*)
{
    client.RequestRest();
    return 0;
}

int Client::LuaEndSequence(Client& client, lua_State* L)
{
    LuaPlus::LuaState* const state = client.table.GetState();
    // The script's value in slot 3 is turned into text under the name Res, and that text becomes
    // the record's sequenceData.
    client.EndSequence(LUA::DumpToString(state, "Res", LuaPlus::LuaObject(state, L, 3)));
    return 0;
}

int Client::LuaGetMachineResult(Client& client, lua_State* L)
{
    // Needed because lua_toboolean accepts any value and takes even 0 as true; here a nil or a
    // number is a script error instead.
    luaL_checktype(L, 3, LUA_TBOOLEAN);
    client.GetMachineResult(lua_toboolean(L, 3) != 0);
    return 0;
}

} // namespace client
} // namespace training
