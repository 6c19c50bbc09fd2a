/*
 * Declares the script-facing client for the in-game mail and the handler that takes its answers.
 * Control runs in two separate halves: a script calls one of the LUA methods, and the service
 * later calls the handler override for that request. The correlator is the link between the
 * halves, as each override receives it first. Replies, errors and time-outs arrive through the
 * same handler object. The free functions at the end turn mails into script tables and script
 * tables into mails.
 */
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "javanet/PostalService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

// The methods below only take pointers to this type, so the forward declaration is enough.
struct lua_State;

namespace OnlineFramework {

// The postal service's replies go to globals named after the calls.
class PostalClientHandler : public JavaNET::PostalService::PostalServiceResponseHandler, public GlobalCallbacks
{
public:
    void CreateMail(unsigned int correlator, const std::int32_t& result) override;
    void GetMails(unsigned int correlator, const std::vector<JavaNET::PostalService::Mail>& result) override;
    void ReadMail(unsigned int correlator, const JavaNET::PostalService::Mail& result) override;
    // A reply without a result carries nothing but the correlator, so that number alone tells
    // which mail it was about.
    void TakeMoney(unsigned int correlator) override;
    void PayMoney(unsigned int correlator) override;
    void DeleteMail(unsigned int correlator) override;
    void GetAttachedGoods(unsigned int correlator,
                          const std::vector<JavaNET::PostalService::AttachedGood>& result) override;
    void TakeGood(unsigned int correlator) override;
    void ReturnMail(unsigned int correlator) override;
    void HasUnreadMails(unsigned int correlator, const bool& result) override;
    void GetAvatarMoney(unsigned int correlator, const std::int32_t& result) override;
    void GetAvatarIdByName(unsigned int correlator, const std::int32_t& result) override;
    void SendMultiMail(unsigned int correlator) override;
    void GetPrices(unsigned int correlator, const JavaNET::PostalService::Prices& result) override;
    void CalculateCost(unsigned int correlator, const std::int32_t& result) override;
    void GetPaginatedMails(unsigned int correlator, const JavaNET::PostalService::MailPage& result) override;
    void SendMailToClubMembers(unsigned int correlator) override;
    // Neither this nor the time-out is told which call went wrong; a script has to match the
    // correlator with the request it made.
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;
};

using PostalClientHandlerContainer = BackEndClientHandlerContainer<PostalClientHandler>;

// "Postal" in "Client": the in-game mail.
class PostalClient
    : public BackEndClient<JavaNET::PostalService::PostalService,
                           JavaNET::PostalService::PostalServiceResponseHandler, PostalClientHandler>
{
public:
    explicit PostalClient(const char* tableName = "Postal") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);

    // These methods follow the Lua C function convention: arguments are read from the stack and
    // the returned int is the number of results pushed on it, not a value for the script.
    int CreateMailLUA(lua_State* L);
    int GetMailsLUA(lua_State* L);
    int ReadMailLUA(lua_State* L);
    int TakeMoneyLUA(lua_State* L);
    int PayMoneyLUA(lua_State* L);
    int DeleteMailLUA(lua_State* L);
    int GetAttachedItemsLUA(lua_State* L);
    int TakeItemLUA(lua_State* L);
    int ReturnMailLUA(lua_State* L);
    int HasUnreadMailsLUA(lua_State* L);
    int GetAvatarMoneyLUA(lua_State* L);
    int GetAvatarIdByNameLUA(lua_State* L);
    int SendMultiMailLUA(lua_State* L);
    int GetPricesLUA(lua_State* L);
    int CalculateCostLUA(lua_State* L);
    int SendMailToClubMembersLUA(lua_State* L);
};

// The script's view of mails: the sixteen kind names ("" outside them), the
// mail a script sends (the default mail plus four fields), a mail as a table.
const char* MailTypeName(JavaNET::PostalService::MailType type);
JavaNET::PostalService::Mail MailFromLua(const LuaPlus::LuaObject& table);
// The result is a map, so the entries come out in ascending key order and a key can appear only
// once. Keys have 64 bits, values 32.
std::map<std::int64_t, std::int32_t> AttachmentsFromLua(const LuaPlus::LuaObject& table);
// A Lua table belongs to a state, which is why this direction needs one passed in while reading a
// table does not.
LuaPlus::LuaObject MailToLua(LuaPlus::LuaState* state, const JavaNET::PostalService::Mail& mail);

} // namespace OnlineFramework
