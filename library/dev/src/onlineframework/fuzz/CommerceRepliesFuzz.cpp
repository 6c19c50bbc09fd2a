// Replies of the postal, shop, tricks, club-tree, account, billing and
// achievement services come from the back end: any body, decoded as the
// reply dispatch does, reaches the clients' handlers with every callback of
// the scripts defined (some raising), as do errors and time-outs.
// Input: route byte, correlator (4 bytes), then the reply body.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/onlineframework/AccountClient.h"
#include "library/dev/src/onlineframework/AchievementServiceClient.h"
#include "library/dev/src/onlineframework/BillingClient.h"
#include "library/dev/src/onlineframework/ClubTreeClient.h"
#include "library/dev/src/onlineframework/PostalClient.h"
#include "library/dev/src/onlineframework/ShopServiceClient.h"
#include "library/dev/src/onlineframework/TricksServiceClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

using Route = std::function<void(unsigned int correlator, const NET::Data& body)>;

// Every callback walks what it gets and raises on every third call.
const char* const kScripts = R"(
calls = 0
local function walk(v, depth)
  if type(v) == 'table' and depth < 4 then
    for k, x in pairs(v) do walk(k, depth + 1) walk(x, depth + 1) end
  elseif type(v) == 'string' then local _ = #v end
end
function touch(...)
  calls = calls + 1
  for i = 1, select('#', ...) do walk((select(i, ...)), 0) end
  if calls % 3 == 0 then error('callback raised') end
end
for _, name in ipairs({'CreateMailCallback', 'GetMailsCallback', 'ReadMailCallback', 'TakeMoneyCallback',
    'PayMoneyCallback', 'DeleteMailCallback', 'GetAttachedItemsCallback', 'TakeItemCallback', 'ReturnMailCallback',
    'HasUnreadMailsCallback', 'GetAvatarMoneyCallback', 'GetAvatarIdByNameCallback', 'SendMultiMailCallback',
    'GetPricesCallback', 'CalculateCost', 'GetPaginatedMailsCallback', 'SendMailToClubMembersCallback',
    'PostalError', 'PostalTimeout'}) do _G[name] = touch end
local tables = {
  ShopService = {'buyGoodCallback', 'buyBackGoodCallback', 'sellGoodsCallback', 'buyGoodError', 'buyGoodTimeout'},
  TricksService = {'ReplyGetResetCost', 'ReplyBuyTrickSlot', 'ReplyGetTotalTrickSlotNumber',
    'ReplyGetBoughtTrickSlotNumber', 'ReplyGetNextTrickSlotCost', 'ReplyGetNextTrickSlotLevel',
    'ReplyGetBuyableTrickSlotNumber', 'ReplyGetTricksByAvatarForActivity', 'ReplyGetTricksTreeByAvatarForActivity',
    'ReplyChangeTree', 'ReplyGiveTrickToAvatar', 'ReplyGetAllResetCosts', 'ReplyResetAvatarTricksInActivity',
    'TricksServiceError', 'TricksServiceTimeout'},
  Account = {'getAccountCallback', 'isAvatarInPremiumMode', 'GetMaxAvatarSlotsAndAvatarSlotPriceCB',
    'BuyAvatarSlotCB', 'accountError', 'accountTimeout'},
  Billing = {'getSubscriberCallback', 'billingError', 'billingTimeout'},
  Achievement = {'GetAchievementDatasForFXByAvatarCbk', 'GetTranslatedTitleByAvatarCbk', 'AchievementError',
    'AchievementTimeout'},
}
for t, names in pairs(tables) do for _, name in ipairs(names) do Client[t][name] = touch end end
)";

// Holds the clients and the routes that drive them. The route lambdas keep references into this
// object, so it must neither move nor be destroyed while they can run; it is allocated once and
// never deleted.
struct CommerceClients
{
    LuaPlus::LuaState* state = nullptr;
    OnlineFramework::PostalClient postal;
    OnlineFramework::ShopServiceClient shop;
    OnlineFramework::TricksServiceClient tricks;
    OnlineFramework::ClubTreeClient clubTree;
    OnlineFramework::AccountClient account;
    OnlineFramework::BillingClient billing;
    OnlineFramework::AchievementServiceClient achievement;
    // The script function from kScripts, handed to the club-tree handler as the callbacks of each
    // pending entry.
    LuaPlus::LuaObject touch;
    // The position in this list decides which route byte selects an entry, so inserting or
    // reordering routes changes what an existing input exercises.
    std::vector<Route> routes;
};

CommerceClients* clients = nullptr;

// The reply dispatch: a body that does not decode is an error (0, 2).
template <class Result, class Listener>
void AddDecoded(std::vector<Route>& routes, Listener& handler, void (Listener::*reply)(unsigned int, const Result&))
{
    // Captures the handler by reference and the member pointer by value. Listener is deduced from
    // both arguments and must come out the same, so callers pass the handler as the class that the
    // member pointer names.
    routes.push_back([&handler, reply](unsigned int correlator, const NET::Data& body) {
        // Value-initialised, so plain fields start at zero instead of holding stray memory before
        // decoding.
        Result result{};
        try {
            NET::Serializer::FromData(body, result);
        } catch (const std::exception& error) {
            // Only decoding sits inside the try block. An exception thrown by the reply method
            // itself is therefore not reported as a bad body but leaves the route.
            handler.HandleError(correlator, 0, 2, error.what());
            return;
        }
        (handler.*reply)(correlator, result);
    });
}

template <class Listener>
void AddEmpty(std::vector<Route>& routes, Listener& handler, void (Listener::*reply)(unsigned int))
{
    // For replies that carry no result: the body is ignored, so inputs that differ only in their
    // body behave alike here.
    routes.push_back([&handler, reply](unsigned int correlator, const NET::Data&) { (handler.*reply)(correlator); });
}

// An error report (type, code, then the rest as details) and a time-out.
void AddFailures(std::vector<Route>& routes, JavaNET::ResponseHandler& handler)
{
    // Adds two routes per handler, this one for errors and the next for time-outs.
    routes.push_back([&handler](unsigned int correlator, const NET::Data& body) {
        std::int32_t words[2] = {0, 0};
        std::string details;
        if (body.GetSize() > 0) {
            // A short body fills only part of the words and the rest stay zero. With 6 bytes, the
            // type gets 4, the code gets 2 and the details are empty; with 10 bytes, both words
            // are full and 2 bytes become details.
            const std::size_t head = body.GetSize() < sizeof words ? body.GetSize() : sizeof words;
            std::memcpy(words, body.GetBytes(), head);
            details.assign(body.GetBytes() + head, body.GetSize() - head);
        }
        // Type and code are passed on unchecked, so negative and unknown numbers reach the handler
        // as well.
        handler.HandleError(correlator, words[0], words[1], details);
    });
    // A time-out carries nothing but the correlator, so the body is unused.
    routes.push_back([&handler](unsigned int correlator, const NET::Data&) { handler.HandleTimeout(correlator); });
}

void AddPostalRoutes(CommerceClients& c)
{
    using L = JavaNET::PostalService::PostalServiceResponseHandler;
    // Binding to the response handler interface makes its type match the &L:: member pointers, as
    // the deduction in AddDecoded and AddEmpty needs.
    L& h = c.postal.GetHandler();
    // These 18 routes come first because LLVMFuzzerInitialize calls this function first, so they
    // have indices 0 to 17.
    AddDecoded(c.routes, h, &L::CreateMail);
    AddDecoded(c.routes, h, &L::GetMails);
    AddDecoded(c.routes, h, &L::ReadMail);
    AddEmpty(c.routes, h, &L::TakeMoney);
    AddEmpty(c.routes, h, &L::PayMoney);
    AddEmpty(c.routes, h, &L::DeleteMail);
    AddDecoded(c.routes, h, &L::GetAttachedGoods);
    AddEmpty(c.routes, h, &L::TakeGood);
    AddEmpty(c.routes, h, &L::ReturnMail);
    AddDecoded(c.routes, h, &L::HasUnreadMails);
    AddDecoded(c.routes, h, &L::GetAvatarMoney);
    AddDecoded(c.routes, h, &L::GetAvatarIdByName);
    AddEmpty(c.routes, h, &L::SendMultiMail);
    AddEmpty(c.routes, h, &L::DeleteMailsForAvatar);
    AddDecoded(c.routes, h, &L::GetPrices);
    AddDecoded(c.routes, h, &L::CalculateCost);
    AddDecoded(c.routes, h, &L::GetPaginatedMails);
    AddEmpty(c.routes, h, &L::SendMailToClubMembers);
}

void AddShopAndTricksRoutes(CommerceClients& c)
{
    using S = JavaNET::ShopService::ShopServiceResponseHandler;
    // Shop replies take indices 18 to 20, and the tricks replies below take 21 to 40.
    S& shop = c.shop.GetHandler();
    AddDecoded(c.routes, shop, &S::BuyGood);
    AddEmpty(c.routes, shop, &S::BuyBackGood);
    AddEmpty(c.routes, shop, &S::SellGoods);

    using T = JavaNET::TricksService::TricksServiceResponseHandler;
    // A separate reference of its own interface type, since the member pointers now belong to T.
    T& h = c.tricks.GetHandler();
    AddDecoded(c.routes, h, &T::ResetTricks);
    AddDecoded(c.routes, h, &T::GetResetCost);
    AddDecoded(c.routes, h, &T::GetTotalTrickSlotNumber);
    AddDecoded(c.routes, h, &T::GetBoughtTrickSlotNumber);
    AddDecoded(c.routes, h, &T::BuyTrickSlot);
    AddDecoded(c.routes, h, &T::GetNextTrickSlotCost);
    AddDecoded(c.routes, h, &T::GetNextTrickSlotLevel);
    AddDecoded(c.routes, h, &T::GetBuyableTrickSlotNumber);
    AddDecoded(c.routes, h, &T::GetNextTrickSlotPrice);
    AddDecoded(c.routes, h, &T::AlternateResetTricks);
    AddDecoded(c.routes, h, &T::GetAlternateResetCost);
    AddDecoded(c.routes, h, &T::GetTricksByAvatarForActivity);
    AddEmpty(c.routes, h, &T::ChangeTree);
    AddDecoded(c.routes, h, &T::GetTricksTreeByAvatarForActivity);
    AddDecoded(c.routes, h, &T::GetChosenTricksOfAvatarInActivity);
    AddEmpty(c.routes, h, &T::GiveTrickToAvatar);
    AddEmpty(c.routes, h, &T::UpdateTree);
    AddDecoded(c.routes, h, &T::GetTricksByCode);
    AddDecoded(c.routes, h, &T::GetAllResetCosts);
    AddDecoded(c.routes, h, &T::ResetAvatarTricksInActivity);
}

void AddOtherRoutes(CommerceClients& c)
{
    // Each club-tree event first finds a request pending under its correlator.
    using C = JavaNET::ClubTreeService::ClubTreeServiceResponseHandler;
    // Kept as the concrete handler type because AddPending is called on it; the cast to C below
    // serves only the deduction in AddDecoded.
    OnlineFramework::ClubTreeClientHandler& tree = c.clubTree.GetHandler();
    c.routes.push_back([&c, &tree](unsigned int correlator, const NET::Data&) {
        // The entry is added under the same correlator just before the event, so the event finds
        // it whatever number the input holds.
        tree.AddPending(correlator, {c.touch, c.touch, c.touch});
        tree.ResetServiceTree(correlator);
    });
    // A temporary list that borrows the decoding lambda from AddDecoded without adding it to the
    // routes, where it would run with no pending entry.
    std::vector<Route> cost;
    AddDecoded(cost, static_cast<C&>(tree), &C::GetTreeResetCost);
    // The decoder is copied into the lambda because the temporary list ends with this function. A
    // body that fails to decode goes to HandleError instead, and that path must use up the pending
    // entry too.
    c.routes.push_back([&c, &tree, decode = cost.front()](unsigned int correlator, const NET::Data& body) {
        tree.AddPending(correlator, {c.touch, c.touch, c.touch});
        decode(correlator, body);
    });

    using A = JavaNET::AccountService::AccountServiceResponseHandler;
    A& account = c.account.GetHandler();
    AddDecoded(c.routes, account, &A::GetAccountById);
    AddDecoded(c.routes, account, &A::GetAccountByName);
    AddDecoded(c.routes, account, &A::GetAccountByPseudo);
    AddDecoded(c.routes, account, &A::IsAvatarInPremiumMode);
    AddDecoded(c.routes, account, &A::GetMaxAvatarSlotsAndAvatarSlotPrice);
    AddEmpty(c.routes, account, &A::BuyAvatarSlot);

    using B = JavaNET::BillingService::BillingServiceResponseHandler;
    // The cast gives AddDecoded the interface type that &B::GetSubscriberById names, so both
    // arguments deduce the same Listener.
    AddDecoded(c.routes, static_cast<B&>(c.billing.GetHandler()), &B::GetSubscriberById);

    using H = JavaNET::AchievementService::AchievementServiceResponseHandler;
    H& achievement = c.achievement.GetHandler();
    AddDecoded(c.routes, achievement, &H::GetPaginatedAchievementStatesAndAvatars);
    AddDecoded(c.routes, achievement, &H::CreateAndAddValidatedFakeAchievementToAvatar);
    AddEmpty(c.routes, achievement, &H::RemoveAllFakeAchievements);
    AddDecoded(c.routes, achievement, &H::GetAchievementDatasForFXByAvatar);
    AddDecoded(c.routes, achievement, &H::GetPaginatedAchievementStatesAndAvatarsByDate);
    AddEmpty(c.routes, achievement, &H::PlayEmote);
    AddEmpty(c.routes, achievement, &H::TalkToNPC);
    AddDecoded(c.routes, achievement, &H::GetTranslatedTitleByAvatar);

    // Collects the club-tree failures apart from the others, because they need a pending entry
    // first and are wrapped below.
    std::vector<Route> pendingTree;
    // The getters return different types, so the list type is spelled out to convert each address
    // to the common base pointer. The six handlers give twelve routes, and the club tree adds two
    // more at the very end.
    for (JavaNET::ResponseHandler* handler :
         std::initializer_list<JavaNET::ResponseHandler*>{&c.postal.GetHandler(), &c.shop.GetHandler(),
                                                          &c.tricks.GetHandler(), &c.account.GetHandler(),
                                                          &c.billing.GetHandler(), &c.achievement.GetHandler()})
        AddFailures(c.routes, *handler);
    AddFailures(pendingTree, tree);
    for (const Route& failure : pendingTree)
        c.routes.push_back([&c, &tree, failure](unsigned int correlator, const NET::Data& body) {
            // Errors and time-outs also have to take the entry away, or the count checked after
            // the route would not be zero.
            tree.AddPending(correlator, {c.touch, c.touch, c.touch});
            failure(correlator, body);
        });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    // Created after the system and network layers are initialised, and kept for the life of the
    // process.
    clients = new CommerceClients;
    clients->state = LuaPlus::LuaState::Create(true);
    // The clients register into this table, and kScripts then looks them up as Client.ShopService,
    // Client.Account and so on.
    LuaPlus::LuaObject table = clients->state->GetGlobals().CreateTable("Client");
    clients->postal.RegisterLua(table);
    clients->shop.RegisterLua(table);
    clients->tricks.RegisterLua(table);
    clients->clubTree.RegisterLua(table);
    clients->account.RegisterLua(table);
    clients->billing.RegisterLua(table);
    clients->achievement.RegisterLua(table);
    // Must follow the RegisterLua calls: the script writes its callbacks into the tables they
    // create, and indexing a missing one raises an error, which ends in the trap.
    if (clients->state->DoString(kScripts) != 0)
        __builtin_trap();
    // Can be fetched only now, since running kScripts is what defines it.
    clients->touch = clients->state->GetGlobal("touch");
    // The order of these three calls fixes the route indices.
    AddPostalRoutes(*clients);
    AddShopAndTricksRoutes(*clients);
    AddOtherRoutes(*clients);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One route byte and four correlator bytes are required; exactly five bytes is a valid input
    // with an empty body.
    if (size < 5)
        return 0;
    // The modulo makes every byte value usable. With the 72 routes added above, byte 100 gives
    // index 28, which is the GetBuyableTrickSlotNumber reply.
    const Route& route = clients->routes[data[0] % clients->routes.size()];
    std::uint32_t correlator = 0;
    // Copied rather than read through a cast pointer, because data + 1 need not be aligned for a
    // 32-bit read. The bytes are taken in the machine's own order.
    std::memcpy(&correlator, data + 1, 4);
    const NET::Data body(static_cast<unsigned int>(size - 5), reinterpret_cast<const char*>(data + 5));
    route(correlator, body);
    // Every event took its pending club-tree entry.
    if (clients->clubTree.GetHandler().CountPending() != 0)
        __builtin_trap();
    return 0;
}
