/*
 * Connects the postal service client with the Lua scripts in both directions. A script calls a
 * function of the client's table; the matching LUA method reads its arguments, converts tables to
 * C++ values, starts the request and returns its correlator at once. The answer comes later to
 * PostalClientHandler, which turns it into Lua values and passes it to a callback looked up by
 * name. Several callbacks leave the correlator out, so a script cannot always tell from the
 * arguments which request was answered. Errors and timeouts have one callback each, shared by the
 * requests.
 */
#include "library/dev/src/onlineframework/PostalClient.h"

#include <iterator>

#include <lua.hpp>

#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/onlineframework/LuaArguments.h"

namespace OnlineFramework {

namespace {

using JavaNET::PostalService::Mail;

// Indexed by the numeric value of MailType, so the order must follow that enum: 0 is USER_MAIL, 15
// is BROKER_GOOD_RETURNED. A name inserted in the middle would shift the ones after it.
const char* const kMailTypeNames[] = {"USER_MAIL",
                                      "CLUB_INVITATION",
                                      "CLUB_DISBAND",
                                      "AUCTION_COMPLETED_WITHOUT_BUYER",
                                      "AUCTION_SOLD",
                                      "AUCTION_LOST",
                                      "AUCTION_WON",
                                      "USER_BLOCKED",
                                      "ITEM_EXPIRED",
                                      "TITLE_EXPIRED",
                                      "TITLE_GIVEN_BY_GM",
                                      "TITLE_WR_LOST",
                                      "TITLE_WR_RENEWED",
                                      "COMPENSATION",
                                      "BROKER_GOOD_SOLD",
                                      "BROKER_GOOD_RETURNED"};

// Builds a Lua array counted from 1, in the order of the vector; an empty vector gives an empty
// table, not nil. The state must not be null, which the handlers test before they call this.
LuaPlus::LuaObject MailListToLua(LuaPlus::LuaState* state, const std::vector<Mail>& mails)
{
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, static_cast<int>(mails.size()));
    int index = 1;
    for (const Mail& mail : mails)
        list.SetObject(index++, MailToLua(state, mail));
    return list;
}

// Elements 1 to the length; elements of another type are left out.
std::vector<std::int32_t> PostalNumberArray(const LuaPlus::LuaObject& table)
{
    std::vector<std::int32_t> numbers;
    // Anything but a table counts as an empty list; the caller is not told and sends its request
    // all the same.
    if (!table.IsTable())
        return numbers;
    const int length = static_cast<int>(table.GetN());
    for (int i = 1; i <= length; ++i) {
        const LuaPlus::LuaObject element = table.GetByIndex(i);
        // Skipped elements leave no gap in the result: {5, true, 7} becomes 5, 7.
        if (element.IsNumber())
            numbers.push_back(LuaPlus::NumberTo<std::int32_t>(element.GetNumber()));
    }
    return numbers;
}

// The counterpart of PostalNumberArray for texts, with the same treatment of wrong types. Each
// text is copied by its length, so zero bytes inside it survive.
std::vector<std::string> PostalStringArray(const LuaPlus::LuaObject& table)
{
    std::vector<std::string> texts;
    if (!table.IsTable())
        return texts;
    const int length = static_cast<int>(table.GetN());
    for (int i = 1; i <= length; ++i) {
        const LuaPlus::LuaObject element = table.GetByIndex(i);
        if (element.IsString())
            texts.emplace_back(element.GetString(), element.StrLen());
    }
    return texts;
}

// Times of the service are milliseconds; the scripts count seconds.
double PostalSeconds(std::int64_t milliseconds)
{
    // The division is done on integers and drops the fraction: 1999 gives 1. It would also turn -1
    // into 0, which is why MailToLua tests for the "no expiry" mark before it converts.
    return static_cast<double>(milliseconds / 1000);
}

// Takes typed arguments and returns the correlator as a plain value, where the LUA methods read
// the stack and push their result themselves.
unsigned int GetPaginatedMailsTyped(PostalClient& client, std::int32_t first, std::int32_t second,
                                    std::int32_t third)
{
    return client.GetPaginatedMails(first, second, third);
}

int PushPostalCorrelator(lua_State* L, unsigned int correlator)
{
    // A Lua number that is a double holds any 32-bit correlator exactly. The 1 returned tells Lua
    // how many results lie on the stack.
    lua_pushnumber(L, correlator);
    return 1;
}

} // namespace

const char* MailTypeName(JavaNET::PostalService::MailType type)
{
    // The value comes from the service and may be one this table does not know. The signed cast
    // lets one range test catch both ends: -1 and 16 give "". The result is never null, so
    // MailToLua can look at its first character directly.
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index >= static_cast<std::int32_t>(std::size(kMailTypeNames)))
        return "";
    return kMailTypeNames[index];
}

// Takes over just the four fields a sender may set; the rest of the Mail keeps its initial values.
// A field that is missing or of the wrong type is passed over without an error, so a misspelt key
// shows up only as an empty value in the mail.
JavaNET::PostalService::Mail MailFromLua(const LuaPlus::LuaObject& table)
{
    Mail mail;
    // Set before the table test, so that even the blank mail made from a non-table counts as one
    // that does not expire.
    mail.expirationDate = -1;
    if (!table.IsTable())
        return mail;
    const LuaPlus::LuaObject message = table.GetByName("message");
    if (message.IsString())
        mail.message.assign(message.GetString(), message.StrLen());
    const LuaPlus::LuaObject subject = table.GetByName("subject");
    if (subject.IsString())
        mail.subject.assign(subject.GetString(), subject.StrLen());
    // The amount is called "gold" in this direction, while MailToLua hands it to the scripts as
    // "goldValue".
    const LuaPlus::LuaObject gold = table.GetByName("gold");
    if (gold.IsNumber())
        mail.goldValue = LuaPlus::NumberTo<std::int32_t>(gold.GetNumber());
    const LuaPlus::LuaObject cashOnDelivery = table.GetByName("cashOnDelivery");
    if (cashOnDelivery.IsBoolean())
        mail.cashOnDelivery = cashOnDelivery.GetBoolean();
    return mail;
}

// The table's keys are the ids and its values the numbers that go with them: {[501] = 3} gives 501
// -> 3. A plain list such as {501, 502} would be read as ids 1 and 2.
std::map<std::int64_t, std::int32_t> AttachmentsFromLua(const LuaPlus::LuaObject& table)
{
    std::map<std::int64_t, std::int32_t> goods;
    if (!table.IsTable())
        return goods;
    for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
        // Both sides must be numbers; other pairs are dropped and the rest of the table still
        // counts.
        if (!it.GetKey().IsNumber() || !it.GetValue().IsNumber())
            continue;
        goods[LuaPlus::NumberTo<std::int64_t>(it.GetKey().GetNumber())] =
            LuaPlus::NumberTo<std::int32_t>(it.GetValue().GetNumber());
    }
    return goods;
}

LuaPlus::LuaObject MailToLua(LuaPlus::LuaState* state, const JavaNET::PostalService::Mail& mail)
{
    LuaPlus::LuaObject table;
    // Room for the 14 named fields set below. It is a size hint: Lua grows the table if a field is
    // added, but keeping the number in step saves a rehash.
    table.AssignNewTable(state, 0, 14);
    table.SetNumber("id", mail.id);
    table.SetNumber("date", PostalSeconds(mail.date));
    // A kind the client has no name for stays nil.
    const char* const type = MailTypeName(mail.type);
    if (*type)
        table.SetString("type", type);
    // Texts go over with their length, so they are not cut at a zero byte.
    table.SetString("subject", mail.subject.data(), static_cast<int>(mail.subject.size()));
    table.SetString("message", mail.message.data(), static_cast<int>(mail.message.size()));
    table.SetString("from", mail.from.data(), static_cast<int>(mail.from.size()));
    table.SetNumber("goldValue", mail.goldValue);
    table.SetBoolean("cashOnDelivery", mail.cashOnDelivery);
    table.SetBoolean("goldTakenOrPaid", mail.goldTakenOrPaid);
    table.SetBoolean("read", mail.read);
    table.SetBoolean("returned", mail.returned);
    table.SetBoolean("blockedByReceiver", mail.blockedByReceiver);
    table.SetBoolean("hasItem", mail.hasItem);
    // -1: the mail does not expire.
    table.SetNumber("expirationDate", mail.expirationDate == -1 ? -1.0 : PostalSeconds(mail.expirationDate));
    return table;
}

// The correlator passed on here is the number CreateMailLUA returned to the script, which can use
// it to find the request this result belongs to.
void PostalClientHandler::CreateMail(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "CreateMailCallback", nullptr), correlator, result);
}

// The script gets the list alone, without the correlator; two GetMails requests under way at once
// cannot be told apart by the callback's arguments.
void PostalClientHandler::GetMails(unsigned int, const std::vector<JavaNET::PostalService::Mail>& result)
{
    // The list has to be built in the Lua state before CallBack can pass it on. Without a state
    // there is nowhere to build it, and the answer is dropped. ReadMail, GetAttachedGoods and
    // GetPaginatedMails do the same.
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    CallBack(OFW_LUA_SITE("", "GetMailsCallback", "GetMailsCallback:"), MailListToLua(state, result));
}

void PostalClientHandler::ReadMail(unsigned int, const JavaNET::PostalService::Mail& result)
{
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    CallBack(OFW_LUA_SITE("", "ReadMailCallback", "ReadMailCallback:"), MailToLua(state, result));
}

void PostalClientHandler::TakeMoney(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "TakeMoneyCallback", nullptr), correlator);
}

// The callback gets no arguments at all: it says that a payment went through, but not which.
// ReturnMail works the same way.
void PostalClientHandler::PayMoney(unsigned int)
{
    CallBack(OFW_LUA_SITE("", "PayMoneyCallback", nullptr));
}

void PostalClientHandler::DeleteMail(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "DeleteMailCallback", nullptr), correlator);
}

// The service speaks of goods, the scripts of items; the callback's name follows the scripts, as
// do the table functions GetAttachedItems and TakeItem.
void PostalClientHandler::GetAttachedGoods(unsigned int,
                                           const std::vector<JavaNET::PostalService::AttachedGood>& result)
{
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    LuaPlus::LuaObject goods;
    goods.AssignNewTable(state, static_cast<int>(result.size()));
    int index = 1;
    for (const JavaNET::PostalService::AttachedGood& attached : result) {
        // Each entry is made in place inside the list, with no array part and room for its three
        // named fields.
        LuaPlus::LuaObject entry = goods.CreateTable(index++, 0, 3);
        // As a double an id is exact only up to 2^53, that is 9007199254740992.
        entry.SetNumber("id", static_cast<double>(attached.id));
        entry.SetNumber("itemTypeId", static_cast<double>(attached.itemTypeId));
        // The quantity sits one level deeper in the C++ value; the script sees it flat beside the
        // ids.
        entry.SetNumber("quantity", attached.good.quantity);
    }
    CallBack(OFW_LUA_SITE("", "GetAttachedItemsCallback", "GetAttachedItemsCallback:"), goods);
}

void PostalClientHandler::TakeGood(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "TakeItemCallback", nullptr), correlator);
}

void PostalClientHandler::ReturnMail(unsigned int)
{
    CallBack(OFW_LUA_SITE("", "ReturnMailCallback", nullptr));
}

// Only the flag is passed on, so a script that asks for several at once cannot match the answers
// by correlator.
void PostalClientHandler::HasUnreadMails(unsigned int, const bool& result)
{
    CallBack(OFW_LUA_SITE("", "HasUnreadMailsCallback", nullptr), result);
}

void PostalClientHandler::GetAvatarMoney(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "GetAvatarMoneyCallback", nullptr), correlator, result);
}

void PostalClientHandler::GetAvatarIdByName(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "GetAvatarIdByNameCallback", nullptr), correlator, result);
}

void PostalClientHandler::SendMultiMail(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "SendMultiMailCallback", nullptr), correlator);
}

void PostalClientHandler::GetPrices(unsigned int correlator, const JavaNET::PostalService::Prices& result)
{
    // The prices are spread over single arguments after the correlator, not put in a table; their
    // order is part of what the scripts rely on.
    CallBack(OFW_LUA_SITE("", "GetPricesCallback", nullptr), correlator, result.price1, result.price2, result.price3,
             result.rate);
}

void PostalClientHandler::CalculateCost(unsigned int correlator, const std::int32_t& result)
{
    // The global shares the method's name; one lives in the table, one among the globals.
    CallBack(OFW_LUA_SITE("", "CalculateCost", nullptr), correlator, result);
}

void PostalClientHandler::GetPaginatedMails(unsigned int correlator, const JavaNET::PostalService::MailPage& result)
{
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    if (!state)
        return;
    // The count is the service's own value and is passed beside the list, not worked out from the
    // number of mails in it.
    CallBack(OFW_LUA_SITE("", "GetPaginatedMailsCallback", nullptr), correlator, result.count,
             MailListToLua(state, result.mails));
}

void PostalClientHandler::SendMailToClubMembers(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "SendMailToClubMembersCallback", nullptr), correlator);
}

// No method name comes with an error. The correlator is the script's one link to the failed
// request, so it must keep the numbers it was given, even for requests whose normal callback
// leaves them out.
void PostalClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                      const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "PostalError", nullptr), correlator, errorType, errorCode, details);
}

// Timeouts have their own callback here, unlike the quest queries, where they arrive as errors
// with fixed codes.
void PostalClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "PostalTimeout", nullptr), correlator);
}

// Makes the client's table under the parent and fills it with the functions the scripts may call.
// The names on the left are what scripts use, so renaming one breaks them, while the C++ method
// can change freely.
void PostalClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("CreateMail", &PostalClient::CreateMailLUA);
    table.RegisterObjectFunctor("GetMails", &PostalClient::GetMailsLUA);
    table.RegisterObjectFunctor("ReadMail", &PostalClient::ReadMailLUA);
    table.RegisterObjectFunctor("TakeMoney", &PostalClient::TakeMoneyLUA);
    table.RegisterObjectFunctor("PayMoney", &PostalClient::PayMoneyLUA);
    table.RegisterObjectFunctor("DeleteMail", &PostalClient::DeleteMailLUA);
    table.RegisterObjectFunctor("GetAttachedItems", &PostalClient::GetAttachedItemsLUA);
    table.RegisterObjectFunctor("TakeItem", &PostalClient::TakeItemLUA);
    table.RegisterObjectFunctor("ReturnMail", &PostalClient::ReturnMailLUA);
    table.RegisterObjectFunctor("HasUnreadMails", &PostalClient::HasUnreadMailsLUA);
    table.RegisterObjectFunctor("GetAvatarMoney", &PostalClient::GetAvatarMoneyLUA);
    table.RegisterObjectFunctor("GetAvatarIdByName", &PostalClient::GetAvatarIdByNameLUA);
    table.RegisterObjectFunctor("SendMultiMail", &PostalClient::SendMultiMailLUA);
    table.RegisterObjectFunctor("GetPrices", &PostalClient::GetPricesLUA);
    table.RegisterObjectFunctor("CalculateCost", &PostalClient::CalculateCostLUA);
    table.RegisterObjectFunctor("SendMailToClubMembers", &PostalClient::SendMailToClubMembersLUA);
    // Registered directly with the typed function above, so there is no LUA method for it; the
    // client passed here becomes that function's first parameter.
    table.RegisterObjectDirect("GetPaginatedMails", this, &GetPaginatedMailsTyped);
    // Handed over last, when all the functions are in the table.
    AdoptTable(table);
}

// Arguments are read from slot 2 on, since a colon call in Lua puts the table itself in slot 1.
// The two numbers are checked first, so no mail or map has been built yet if one of them is
// refused. A mail or goods argument that is no table gives a blank mail or no attachments, and the
// request still goes out.
int PostalClient::CreateMailLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const Mail mail = MailFromLua(ArgumentObject(L, 4));
    const std::map<std::int64_t, std::int32_t> goods = AttachmentsFromLua(ArgumentObject(L, 5));
    return PushPostalCorrelator(L, CreateMail(first, second, mail, goods));
}

int PostalClient::GetMailsLUA(lua_State* L)
{
    return PushPostalCorrelator(L, GetMails(CheckSigned(L, 2)));
}

int PostalClient::ReadMailLUA(lua_State* L)
{
    return PushPostalCorrelator(L, ReadMail(CheckSigned(L, 2)));
}

int PostalClient::TakeMoneyLUA(lua_State* L)
{
    // Read into locals one after the other because C++ leaves open the order in which call
    // arguments are evaluated; this way slot 2 is always checked before slot 3.
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    return PushPostalCorrelator(L, TakeMoney(first, second));
}

int PostalClient::PayMoneyLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    return PushPostalCorrelator(L, PayMoney(first, second));
}

int PostalClient::DeleteMailLUA(lua_State* L)
{
    return PushPostalCorrelator(L, DeleteMail(CheckSigned(L, 2)));
}

int PostalClient::GetAttachedItemsLUA(lua_State* L)
{
    return PushPostalCorrelator(L, GetAttachedGoods(CheckSigned(L, 2)));
}

int PostalClient::TakeItemLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const std::int32_t third = CheckSigned(L, 4);
    return PushPostalCorrelator(L, TakeGood(first, second, third));
}

int PostalClient::ReturnMailLUA(lua_State* L)
{
    return PushPostalCorrelator(L, ReturnMail(CheckSigned(L, 2)));
}

int PostalClient::HasUnreadMailsLUA(lua_State* L)
{
    return PushPostalCorrelator(L, HasUnreadMails(CheckSigned(L, 2)));
}

int PostalClient::GetAvatarMoneyLUA(lua_State* L)
{
    return PushPostalCorrelator(L, GetAvatarMoney(CheckSigned(L, 2)));
}

int PostalClient::GetAvatarIdByNameLUA(lua_State* L)
{
    std::size_t length = 0;
    // The length comes back beside the pointer, and the name is copied into a std::string with it,
    // so the request does not depend on a terminating zero.
    const char* const name = LuaPlus::CheckString(L, 2, &length);
    return PushPostalCorrelator(L, GetAvatarIdByName(std::string(name, length)));
}

int PostalClient::SendMultiMailLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    // Receivers are numbers here; entries of another type vanish from the list without a message,
    // so the mail may go to fewer receivers than the script listed.
    const std::vector<std::int32_t> receivers = PostalNumberArray(ArgumentObject(L, 3));
    const Mail mail = MailFromLua(ArgumentObject(L, 4));
    return PushPostalCorrelator(L, SendMultiMail(first, receivers, mail));
}

int PostalClient::GetPricesLUA(lua_State* L)
{
    // Takes nothing from the stack, so extra arguments from a script are ignored.
    return PushPostalCorrelator(L, GetPrices());
}

// Returns only the correlator; the cost itself arrives later in the global CalculateCost, which
// has the same name as this table function.
int PostalClient::CalculateCostLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const std::int32_t third = CheckSigned(L, 4);
    return PushPostalCorrelator(L, CalculateCost(first, second, third));
}

int PostalClient::SendMailToClubMembersLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    // Members are given as texts, unlike the numeric receivers of SendMultiMail; numbers and texts
    // each have their own array reader, so the two lists are not interchangeable.
    const std::vector<std::string> members = PostalStringArray(ArgumentObject(L, 3));
    const Mail mail = MailFromLua(ArgumentObject(L, 4));
    return PushPostalCorrelator(L, SendMailToClubMembers(first, members, mail));
}

} // namespace OnlineFramework
