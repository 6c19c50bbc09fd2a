// Replies, error reports and time-outs come from the back end: any sequence
// of them, under any correlator and with any body, goes to the eight
// request-handler and callback-function clients while their scripts make
// requests. No request may end twice, and the request maps may hold only
// requests still pending.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/BuffClient.h"
#include "library/dev/src/onlineframework/HighscoreServiceClient.h"
#include "library/dev/src/onlineframework/LotteryClient.h"
#include "library/dev/src/onlineframework/NPCClient.h"
#include "library/dev/src/onlineframework/QuestClient.h"
#include "library/dev/src/onlineframework/SportEventClient.h"
#include "library/dev/src/onlineframework/TokenClient.h"
#include "library/dev/src/onlineframework/TrainingServiceClient.h"
#include "library/dev/src/onlineframework/testing/QueuedTransport.h"

namespace {

using OnlineFramework::Testing::QueuedTransport;

// Each end of a request marks its key; a second end of the same key is a fault.
const char* const kScripts = R"(
ended = {} twice = false
function hit(key) if ended[key] then twice = true end ended[key] = true end
local n = 0
function answer(tag) n = n + 1 local key = tag .. n return function() hit(key) end end
Meridel = {
  LuckyDip = {WinPrizeReceived = function(a, p, c) hit('L' .. c) end, LotteryFeeReceived = function() end},
  NPC = {GetAllNpc = function(l, c) hit('N' .. c) end, HandleError = function(t, c) hit('N' .. c) end,
         HandleTimeOut = function(t, c) hit('N' .. c) end},
  Token = {TokenCountReceived = function(l, c) hit('K' .. c) end},
}
SportEvent = {InfoForAllActivitiesReceived = function() end, InfoByActivityReceived = function() end,
              InfoByActivityError = function() end, InfoByActivityTimeout = function() end}
local function q(id) hit('Q' .. id) end
for _, name in ipairs({'MarkAsActiveCallback', 'UnmarkActiveCallback', 'GetQuestIdFromQuestPoolIdCallback',
                       'OnError'}) do Client.Quest[name] = q end
local function u(id) hit('U' .. id) end
for _, name in ipairs({'OnAllAvatarBuffs', 'OnMaxPercentageGains', 'UseBoostItemCallback', 'UseBuffItemCallback',
                       'GetPercentageGainForActivityCallback', 'GetNonExpiredBuffsOverriddenByBoostItemCallback',
                       'GetNonExpiredBuffsOverriddenByBuffItemCallback', 'OnError'}) do Client.Buff[name] = u end
requests = {
  function() Client.Lottery:GetWinPrizeList(1, 'a') end,
  function() Client.Lottery:GetLotteryFee('a') end,
  function() Client.NPC:GetNpcInZones({1, 2.5}) end,
  function() Client.Token:GetTokenCount(1, 2) end,
  function() Client.SportEvent:GetSportEventInfoByActivity(1, 'a') end,
  function() Client.SportEvent:GetSportEventInfoForAllActivities('a') end,
  function() Client.Quest:MarkAsActive(1, 2) end,
  function() Client.Quest:UnmarkActive(1, 2) end,
  function() Client.Quest:GetQuestIdFromQuestPoolId(1, 2) end,
  function() Client.Buff:GetAllAvatarBuffs(1) end,
  function() Client.Buff:GetMaxPercentageGains() end,
  function() Client.Buff:UseBoostItem(1, 2) end,
  function() Client.Buff:UseBuffItem(1, 2) end,
  function() Client.Buff:GetPercentageGainForActivity(1, 2) end,
  function() Client.Buff:GetNonExpiredBuffsOverriddenByBoostItem(1, 2) end,
  function() Client.Buff:GetNonExpiredBuffsOverriddenByBuffItem(1, 2) end,
  function() Client.HighscoreService:GetPersonalAndGameHighscores(1, 2, 'a', 'b', answer('H')) end,
  function() Client.HighscoreService:GetBestAvatarNames(1, 'a', 'b', answer('B')) end,
  function() Client.TrainingService:GetTrainingGauges(1, answer('T')) end,
}
)";

// The commands each service answers, error last.
const std::vector<std::uint8_t> kCommands[] = {
    {1, 2, 255}, {7, 8, 255}, {1, 2, 3, 4, 255}, {1, 2, 3, 4, 5, 6, 255},
    {25, 26, 27, 255}, {1, 2, 3, 4, 5, 6, 7, 255}, {3, 4, 255}, {2, 255},
};

// Hands out the input in order and never reads past its end; missing bytes count as 0, and missing
// text is left out.
class Input
{
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}
    bool Empty() const { return offset >= size; }
    std::uint8_t Byte() { return offset < size ? data[offset++] : 0; }
    // Lowest byte first: 01 02 00 00 gives 513. Building the value by shifts makes it the same on
    // every machine, so a saved input replays alike.
    std::uint32_t Word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(Byte()) << (8 * i);
        return value;
    }
    // Takes at most what is left: asking for 200 bytes with 10 remaining returns 10, and at the
    // end the result is empty.
    std::string Bytes(std::size_t count)
    {
        const std::size_t taken = offset < size ? std::min(count, size - offset) : 0;
        std::string bytes(reinterpret_cast<const char*>(data + offset), taken);
        offset += taken;
        return bytes;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

// The eight clients with their handlers, one Lua state and one transport. A new set is built for
// every input, so no request, correlator or script variable carries over to the next.
struct Clients
{
    Clients() : state(LuaPlus::LuaState::Create(true)), lottery(lotteryHandler), npc(npcHandler), token(tokenHandler),
                sportEvent(sportEventHandler)
    {
        // The Client table must exist before the clients register in it. The script runs last,
        // because it replaces functions in Client.Quest and Client.Buff.
        LuaPlus::LuaObject client = state->GetGlobals().CreateTable("Client");
        lottery.RegisterLua(client);
        npc.RegisterLua(client);
        token.RegisterLua(client);
        sportEvent.RegisterLua(client);
        quest.RegisterLua(client);
        buff.RegisterLua(client);
        highscore.RegisterLua(client);
        training.RegisterLua(client);
        // All clients send through the same transport, so one list records the requests of all
        // eight and the newest request is simply its last element.
        for (JavaNET::Client* each : Proxies())
            each->SetImplementation(&transport);
        if (state->DoString(kScripts) != 0)
            __builtin_trap();
    }
    // The members are destroyed only after this body has run. Their references into Lua are
    // therefore dropped here by hand, while the state still exists.
    ~Clients()
    {
        lottery.ResetScriptReferences();
        npc.ResetScriptReferences();
        token.ResetScriptReferences();
        sportEvent.ResetScriptReferences();
        quest.ResetScriptReferences();
        buff.ResetScriptReferences();
        highscore.ResetScriptReferences();
        training.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    // The order fixes the client index from 0 to 7 used throughout: in kCommands,
    // kClientOfService, TimeOut and the sets of correlators. The first four clients are proxies
    // themselves, the last four own a service object that is the proxy.
    std::vector<JavaNET::Client*> Proxies()
    {
        return {&lottery, &npc, &token, &sportEvent, quest.GetService(), buff.GetService(), highscore.GetService(),
                training.GetService()};
    }
    // Uses the same index as Proxies. For the first four the handler object takes the time-out,
    // for the others the client itself.
    void TimeOut(std::size_t client, unsigned int correlator)
    {
        switch (client) {
        case 0: lotteryHandler.HandleTimeout(correlator); break;
        case 1: npcHandler.HandleTimeout(correlator); break;
        case 2: tokenHandler.HandleTimeout(correlator); break;
        case 3: sportEventHandler.HandleTimeout(correlator); break;
        case 4: quest.HandleTimeout(correlator); break;
        case 5: buff.HandleTimeout(correlator); break;
        case 6: highscore.HandleTimeout(correlator); break;
        default: training.HandleTimeout(correlator); break;
        }
    }
    // The script stores true under a key when a request ends and nothing before, so a boolean
    // there means ended. A key is the client's tag and the correlator, such as L7.
    bool Ended(const std::string& key) { return state->GetGlobal("ended")[key.c_str()].IsBoolean(); }

    // A map entry must be a request of that client that has not ended.
    template <class Map>
    void CheckPending(const Map& requests, const char* tag, const std::set<unsigned int>& issued,
                      const std::set<unsigned int>& timedOut)
    {
        // Three conditions per entry: this client sent it, it has not timed out since, and the
        // script has not seen its end. An entry for correlator 7 in the lottery map traps, for
        // instance, once L7 is marked.
        for (const auto& entry : requests)
            if (!issued.count(entry.first) || timedOut.count(entry.first) ||
                Ended(tag + std::to_string(entry.first)))
                __builtin_trap();
    }

    QueuedTransport transport;
    LuaPlus::LuaState* state;
    // Members are constructed in the order of declaration and destroyed in reverse. The handlers
    // stand before the clients built from them, so they exist first and go last.
    OnlineFramework::LotteryRequestHandler lotteryHandler;
    OnlineFramework::NPCRequestHandler npcHandler;
    OnlineFramework::TokenRequestHandler tokenHandler;
    OnlineFramework::SportEventRequestHandler sportEventHandler;
    OnlineFramework::LotteryClient lottery;
    OnlineFramework::NPCClient npc;
    OnlineFramework::TokenClient token;
    OnlineFramework::SportEventClient sportEvent;
    OnlineFramework::QuestClient quest;
    OnlineFramework::BuffClient buff;
    OnlineFramework::HighscoreServiceClient highscore;
    OnlineFramework::TrainingServiceClient training;
};

// Maps the service code of a sent request to the client index, in the order of Proxies. A code not
// listed here makes the lookup throw, which ends the run.
const std::map<std::string, std::size_t> kClientOfService = {{"LTR", 0}, {"NPC", 1}, {"TKN", 2}, {"SEV", 3},
                                                             {"QLB", 4}, {"BUF", 5}, {"HSC", 6}, {"TMS", 7}};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    return 0;
}

// The first four bytes set where correlators start; after that each step makes a request, delivers
// a reply or reports a time-out. The checks at the end of the loop run after every step, so a
// fault is caught at the step that caused it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input(data, size);
    Clients clients;
    // Any 32-bit start is possible, so the numbering may also begin close to its upper limit.
    clients.transport.SetNextCorrelator(input.Word());
    // Declared after the clients and so destroyed before them, which releases this reference while
    // the Lua state is still alive.
    const LuaPlus::LuaObject requests = clients.state->GetGlobal("requests");
    // Indexed by client. A correlator may appear in both sets of its client, and then it must no
    // longer be in that client's map.
    std::set<unsigned int> issued[8];
    std::set<unsigned int> timedOut[8];
    // Holds the correlators of all clients together, so a reply may reach a client other than the
    // one that made the request.
    std::vector<unsigned int> correlators;
    const std::vector<JavaNET::Client*> proxies = clients.Proxies();
    // At most 64 steps, which bounds the time one input can take.
    for (int step = 0; step < 64 && !input.Empty(); ++step) {
        const std::uint8_t op = input.Byte();
        // The two low bits select the action and the next three the client; the top three are
        // ignored. For example, 23 is binary 10111: action 3, a time-out, for client 5. Actions 1
        // and 2 both deliver a reply.
        const std::size_t client = (op >> 2) % 8;
        // A correlator of a request made, or any one.
        unsigned int correlator = 0;
        if ((op & 3) != 0) {
            const std::uint8_t pick = input.Byte();
            // A pick below 128 reuses a known correlator: 5 with three known ones gives index 2.
            // Otherwise, or when none is known yet, the next four bytes form an arbitrary one.
            correlator = (pick < 0x80 && !correlators.empty()) ? correlators[pick % correlators.size()] : input.Word();
        }
        switch (op & 3) {
        case 0: {
            const std::size_t before = clients.transport.GetRequests().size();
            try {
                // The script lists 19 request functions, numbered from 1, so byte 0 calls the
                // first, 18 the last and 19 the first again.
                const LuaPlus::LuaFunction<void> call(requests[1 + input.Byte() % 19]);
                call();
            } catch (const LuaPlus::LuaException&) {
                __builtin_trap();  // the requests are well formed
            }
            // Only a call that sent exactly one request is recorded; when nothing was sent there
            // is no correlator to track.
            if (clients.transport.GetRequests().size() == before + 1) {
                const QueuedTransport::Request& sent = clients.transport.GetRequests().back();
                // The owner follows from the service code of what was sent, because in this action
                // the client bits of the step play no part.
                const std::size_t owner = kClientOfService.at(sent.serviceCode);
                issued[owner].insert(sent.correlator);
                timedOut[owner].erase(sent.correlator);  // a time-out sent before it was asked
                correlators.push_back(sent.correlator);
            }
            break;
        }
        case 3:
            // The correlator need not belong to a request of this client, so time-outs for unknown
            // and already finished requests are tried too.
            clients.TimeOut(client, correlator);
            timedOut[client].insert(correlator);
            break;
        default: {
            const std::vector<std::uint8_t>& commands = kCommands[client];
            const std::uint8_t choice = input.Byte();
            // Below 240 the byte picks one of the client's own commands: for client 0, which has
            // three, 5 gives index 2, the error command 255. From 240 on the next byte is used as
            // it is, so unknown commands occur as well.
            const std::uint8_t command = choice < 0xf0 ? commands[choice % commands.size()] : input.Byte();
            // One byte gives the length, so a body has at most 255 bytes, and fewer if the input
            // ends.
            const std::string body = input.Bytes(input.Byte());
            QueuedTransport::Deliver(*proxies[client], command, correlator, body);
            // Processes the reply within the same step, so the checks below already see what it
            // did.
            proxies[client]->Update();
            break;
        }
        }
        // The variable must still be a boolean and still false. Testing the type first also
        // catches a script variable that was lost or overwritten.
        if (!clients.state->GetGlobal("twice").IsBoolean() || clients.state->GetGlobal("twice").GetBoolean())
            __builtin_trap();
        // The tags match the key prefixes the script uses for these three clients. Lottery fee
        // replies mark no key there, so for those requests only the issued and timed-out
        // conditions can trap.
        clients.CheckPending(clients.lotteryHandler.GetRequests(), "L", issued[0], timedOut[0]);
        clients.CheckPending(clients.npcHandler.GetRequests(), "N", issued[1], timedOut[1]);
        clients.CheckPending(clients.tokenHandler.GetRequests(), "K", issued[2], timedOut[2]);
    }
    return 0;
}
