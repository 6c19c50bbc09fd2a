/*
 * Links the Lua table of the tricks service to its proxy: script calls become requests, and
 * replies become calls of "Reply..." functions in the same table. Most requests take two numbers
 * or none and share two templates; those with a tree, a cost or a text have their own functions.
 * Each request returns a number to the script, and the reply passes the correlator first, so that
 * scripts can pair the two. Replies with lists or records are built as Lua tables first, which
 * needs the state of the callback table.
 */
#include "library/dev/src/onlineframework/TricksServiceClient.h"

#include <map>

#include <lua.hpp>

#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/onlineframework/LuaArguments.h"
#include "library/dev/src/onlineframework/OFWLog.h"

namespace OnlineFramework {

// The size is rounded up to whole bytes: "1000000001" has 10 characters, so (10 + 7) / 8 = 2
// bytes, with values 1 and 2. An empty text gives no bytes.
std::vector<std::int8_t> PackTreeState(const std::string& text)
{
    std::vector<std::int8_t> bytes((text.size() + 7) / 8, 0);
    // The byte is widened as unsigned before the bit is set, so a byte with its top bit set is not
    // sign-extended. A '1' at index 7 sets bit 7, and the stored signed value is -128.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '1')
            bytes[i / 8] = static_cast<std::int8_t>(static_cast<std::uint8_t>(bytes[i / 8]) | (1u << (i % 8)));
    return bytes;
}

// Reverses PackTreeState, lowest bit first, but the original length is not kept: "101" packs to
// the byte 5 and comes back as "10100000". The text's length is therefore a multiple of 8.
std::string UnpackTreeState(const std::vector<std::int8_t>& bytes)
{
    std::string text;
    text.reserve(bytes.size() * 8);
    for (const std::int8_t byte : bytes)
        for (int bit = 0; bit < 8; ++bit)
            text.push_back(((static_cast<std::uint8_t>(byte) >> bit) & 1u) ? '1' : '0');
    return text;
}

namespace {

using JavaNET::TricksService::Amount;

// Builds a list from 1 in the order of the ids. They become doubles, which hold whole numbers
// exactly up to 2^53.
LuaPlus::LuaObject TrickIdsToLua(LuaPlus::LuaState* state, const std::vector<std::int64_t>& ids)
{
    LuaPlus::LuaObject list;
    list.AssignNewTable(state, static_cast<int>(ids.size()));
    int index = 1;
    for (const std::int64_t id : ids)
        list.SetNumber(index++, static_cast<double>(id));
    return list;
}

// Shared by the replies that give an amount as a table; GetResetCost and BuyTrickSlot pass theirs
// as two separate arguments instead.
void SetTricksAmount(LuaPlus::LuaObject& table, const Amount& amount)
{
    table.SetNumber("credit", amount.credit);
    table.SetNumber("gold", amount.gold);
}

// A field of the cost table when it is a number, else 0.
std::int32_t TricksCostField(const LuaPlus::LuaObject& cost, const char* name)
{
    // A missing or non-table cost counts as zero in both fields, so the request is still sent.
    if (!cost.IsTable())
        return 0;
    const LuaPlus::LuaObject value = cost.GetByName(name);
    return value.IsNumber() ? LuaPlus::NumberTo<std::int32_t>(value.GetNumber()) : 0;
}

// Attribute names to the bimap's ids; the first pair of an id stays.
std::map<std::int32_t, std::int32_t> TreeAttributesFromLua(const LuaPlus::LuaObject& values)
{
    std::map<std::int32_t, std::int32_t> attributes;
    const MESSAGE::AvatarBiMap* const bimap = MESSAGE::AvatarCharacteristicsMessage::GetBimap();
    // Without the bimap no name can be turned into an id, so the map stays empty; ChangeTreeLUA
    // then sends the request without attributes.
    if (!bimap) {
        SYS_LOG_ERROR(GetLogger(), "TricksServiceClient", "AvatarBiMap is NULL");
        return attributes;
    }
    if (!values.IsTable())
        return attributes;
    for (LuaPlus::LuaTableIterator it(values); it; it.Next()) {
        // Only string keys can be attribute names, so list entries and other keys are passed over.
        if (!it.GetKey().IsString())
            continue;
        const std::string name(it.GetKey().GetString(), it.GetKey().StrLen());
        const auto id = static_cast<std::int32_t>(bimap->GetAttributeId(name));
        // emplace leaves an existing id alone. Lua does not fix the order in which a table is
        // walked, so when two names share an id, scripts cannot rely on which value is kept.
        attributes.emplace(id, LuaPlus::NumberTo<std::int32_t>(it.GetValue().ToNumber()));
    }
    return attributes;
}

// Registered directly, so the binding converts the arguments to these types; the correlator comes
// back as the return value.
unsigned int GiveTrickToAvatarTyped(TricksServiceClient& client, std::int32_t avatarId, std::string trickCode)
{
    return client.GiveTrickToAvatar(avatarId, trickCode);
}

} // namespace

// Makes no script call: the reply is only noted in the log. Scripts get their reset replies
// through ResetAvatarTricksInActivity.
void TricksServiceClientHandler::ResetTricks(unsigned int, const JavaNET::TricksService::Amount&)
{
    SYS_LOG_ERROR(GetLogger(), "TricksServiceClient", ": ResetTricks is not implemented for now");
}

// Gold comes before credit, and a script function must take them in that order: an amount of 50
// gold and 3 credit arrives as (correlator, 50, 3).
void TricksServiceClientHandler::GetResetCost(unsigned int correlator, const JavaNET::TricksService::Amount& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetResetCost", "ReplyGetResetCost:"), correlator,
             static_cast<std::uint32_t>(result.gold), static_cast<std::uint32_t>(result.credit));
}

void TricksServiceClientHandler::GetTotalTrickSlotNumber(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetTotalTrickSlotNumber", "ReplyGetTotalTrickSlotNumber:"), correlator, result);
}

void TricksServiceClientHandler::GetBoughtTrickSlotNumber(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetBoughtTrickSlotNumber", "ReplyGetBoughtTrickSlotNumber:"), correlator, result);
}

void TricksServiceClientHandler::BuyTrickSlot(unsigned int correlator, const JavaNET::TricksService::Amount& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyBuyTrickSlot", "ReplyBuyTrickSlot:"), correlator,
             static_cast<std::uint32_t>(result.gold), static_cast<std::uint32_t>(result.credit));
}

void TricksServiceClientHandler::GetNextTrickSlotCost(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetNextTrickSlotCost", "ReplyGetNextTrickSlotCost:"), correlator, result);
}

void TricksServiceClientHandler::GetNextTrickSlotLevel(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetNextTrickSlotLevel", "ReplyGetNextTrickSlotLevel:"), correlator, result);
}

void TricksServiceClientHandler::GetBuyableTrickSlotNumber(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "ReplyGetBuyableTrickSlotNumber", "ReplyGetBuyableTrickSlotNumber:"), correlator,
             result);
}

// Ends in the same ReplyGetResetCost as the ordinary cost, so a script that asks for both must
// tell them apart by the correlator.
void TricksServiceClientHandler::GetAlternateResetCost(unsigned int correlator,
                                                       const JavaNET::TricksService::Amount& result)
{
    GetResetCost(correlator, result);
}

void TricksServiceClientHandler::GetTricksByAvatarForActivity(unsigned int correlator,
                                                              const std::vector<std::int64_t>& result)
{
    // The list has to be created in a Lua state, so the check comes before the conversion.
    // Handlers that pass only plain values leave this to CallBack.
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    CallBack(OFW_LUA_SITE("", "ReplyGetTricksByAvatarForActivity", "ReplyGetTricksByAvatarForActivity:"), correlator,
             TrickIdsToLua(state, result));
}

void TricksServiceClientHandler::ChangeTree(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "ReplyChangeTree", "ReplyChangeTree:"), correlator);
}

// Gives the script one table with the points left, the tree as '0' and '1' characters, and the
// list of trick ids. The text has the form that ChangeTreeLUA accepts, so a script can edit it and
// send it back.
void TricksServiceClientHandler::GetTricksTreeByAvatarForActivity(unsigned int correlator,
                                                                  const JavaNET::TricksService::TricksTree& result)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject tree;
    tree.AssignNewTable(state, 0, 3);
    tree.SetNumber("RemainingPoints", result.RemainingPoints);
    const std::string text = UnpackTreeState(result.TreeState);
    tree.SetString("TreeState", text.data(), static_cast<int>(text.size()));
    tree.SetObject("Tricks", TrickIdsToLua(state, result.Tricks));
    CallBack(OFW_LUA_SITE("", "ReplyGetTricksTreeByAvatarForActivity", "ReplyGetTricksTreeByAvatarForActivity:"),
             correlator, tree);
}

void TricksServiceClientHandler::GiveTrickToAvatar(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "ReplyGiveTrickToAvatar", "ReplyGiveTrickToAvatar:"), correlator);
}

void TricksServiceClientHandler::GetAllResetCosts(unsigned int correlator,
                                                  const std::vector<JavaNET::TricksService::Amount>& result)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject costs;
    costs.AssignNewTable(state, static_cast<int>(result.size()));
    // Entries keep the service's order, the first amount being at 1; an empty result still calls
    // the script, with an empty table.
    int index = 1;
    for (const Amount& amount : result) {
        LuaPlus::LuaObject entry = costs.CreateTable(index++, 0, 2);
        SetTricksAmount(entry, amount);
    }
    CallBack(OFW_LUA_SITE("", "ReplyGetAllResetCosts", "ReplyGetAllResetCosts:"), correlator, costs);
}

// Unlike ReplyGetResetCost, the script function gets the amount as one table with "credit" and
// "gold".
void TricksServiceClientHandler::ResetAvatarTricksInActivity(unsigned int correlator,
                                                             const JavaNET::TricksService::Amount& result)
{
    LuaPlus::LuaState* const state = GetLuaState();
    if (!state)
        return;
    LuaPlus::LuaObject cost;
    cost.AssignNewTable(state, 0, 2);
    SetTricksAmount(cost, result);
    CallBack(OFW_LUA_SITE("", "ReplyResetAvatarTricksInActivity", "ReplyResetAvatarTricksInActivity:"), correlator,
             cost);
}

// One function serves the errors of all requests, so the correlator is what tells a script which
// of them failed.
void TricksServiceClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                             const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "TricksServiceError", "TricksServiceError:"), correlator, errorType, errorCode,
             details);
}

void TricksServiceClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "TricksServiceTimeout", "TricksServiceTimeout:"), correlator);
}

// The proxy method is a template argument, so each instantiation is a plain member function of
// lua_State*, the form registered as a functor. The script's two numbers are read from stack
// indexes 2 and 3.
template <unsigned int (JavaNET::TricksService::TricksService::*Call)(std::int32_t, std::int32_t)>
int TricksServiceClient::TwoNumbersLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    lua_pushnumber(L, (this->*Call)(first, second));
    return 1;
}

// Reads nothing from the stack, so extra arguments from a script are ignored.
template <unsigned int (JavaNET::TricksService::TricksService::*Call)()>
int TricksServiceClient::NoArgumentLUA(lua_State* L)
{
    lua_pushnumber(L, (this->*Call)());
    return 1;
}

// Fills the table that scripts call into and then adopts it. The names given here are the scripts'
// interface: renaming one breaks its callers even though the C++ still compiles.
void TricksServiceClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    using Proxy = JavaNET::TricksService::TricksService;
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetTotalTrickSlotNumber",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetTotalTrickSlotNumber>);
    table.RegisterObjectFunctor("BuyTrickSlot", &TricksServiceClient::TwoNumbersLUA<&Proxy::BuyTrickSlot>);
    table.RegisterObjectFunctor("GetNextTrickSlotCost",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetNextTrickSlotCost>);
    table.RegisterObjectFunctor("GetNextTrickSlotLevel",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetNextTrickSlotLevel>);
    // The script names of this call and of GetNumberOfBoughtTrickSlots differ from the proxy's,
    // and the replies follow the proxy: this one is answered by ReplyGetBuyableTrickSlotNumber.
    table.RegisterObjectFunctor("GetNumberOfBuyableTrickSlots",
                                &TricksServiceClient::NoArgumentLUA<&Proxy::GetBuyableTrickSlotNumber>);
    table.RegisterObjectFunctor("GetNumberOfBoughtTrickSlots",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetBoughtTrickSlotNumber>);
    table.RegisterObjectFunctor("GetResetCost", &TricksServiceClient::NoArgumentLUA<&Proxy::GetResetCost>);
    table.RegisterObjectFunctor("GetAlternateResetCost",
                                &TricksServiceClient::NoArgumentLUA<&Proxy::GetAlternateResetCost>);
    table.RegisterObjectFunctor("GetTricksByAvatarForActivity",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetTricksByAvatarForActivity>);
    table.RegisterObjectFunctor("GetTricksTreeByAvatarForActivity",
                                &TricksServiceClient::TwoNumbersLUA<&Proxy::GetTricksTreeByAvatarForActivity>);
    table.RegisterObjectFunctor("ChangeTree", &TricksServiceClient::ChangeTreeLUA);
    table.RegisterObjectFunctor("ResetAvatarTricksInActivity", &TricksServiceClient::ResetAvatarTricksInActivityLUA);
    table.RegisterObjectFunctor("GetAllResetCosts", &TricksServiceClient::TwoNumbersLUA<&Proxy::GetAllResetCosts>);
    table.RegisterObjectDirect("GiveTrickToAvatar", this, &GiveTrickToAvatarTyped);
    AdoptTable(table);
}

// Takes three numbers, the tree text at index 5 and a table of attribute names and values at index
// 6. Text and table are converted to the service's types before the call; if index 6 holds no
// table, no attributes are sent.
int TricksServiceClient::ChangeTreeLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const std::int32_t third = CheckSigned(L, 4);
    std::size_t length = 0;
    const char* const bits = LuaPlus::CheckString(L, 5, &length);
    // The text is copied with its explicit length, so a zero byte inside it does not cut it short;
    // it counts as a clear bit like any other character but '1'.
    const std::vector<std::int8_t> state = PackTreeState(std::string(bits, length));
    const std::map<std::int32_t, std::int32_t> attributes = TreeAttributesFromLua(ArgumentObject(L, 6));
    lua_pushnumber(L, ChangeTree(first, second, third, state, attributes));
    return 1;
}

// The cost comes from the script as a table at index 4, with the same field names as the cost
// tables in the replies. For example, {gold = 50} sends 50 gold and 0 credit.
int TricksServiceClient::ResetAvatarTricksInActivityLUA(lua_State* L)
{
    const std::int32_t first = CheckSigned(L, 2);
    const std::int32_t second = CheckSigned(L, 3);
    const LuaPlus::LuaObject cost = ArgumentObject(L, 4);
    Amount amount;
    amount.gold = TricksCostField(cost, "gold");
    amount.credit = TricksCostField(cost, "credit");
    lua_pushnumber(L, ResetAvatarTricksInActivity(first, second, amount));
    return 1;
}

} // namespace OnlineFramework
