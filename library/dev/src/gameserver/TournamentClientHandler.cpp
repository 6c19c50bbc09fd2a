/*
 * Hands the tournament service's answers to a script as calls of named functions in its callback
 * table. A structured answer is first copied into a new Lua table made in the callback table's
 * state, while a plain answer, an error or a timeout is passed as simple values. Calls go through
 * CallTournamentFunction, which skips a missing function and stops script errors, and the
 * correlator is the first argument. Each public method holds a KeptStackTop while it works, so the
 * Lua stack ends at the height it had. The table keys and function names are the contract with the
 * scripts, so renaming one here breaks them without a compile error.
 */
#include "library/dev/src/gameserver/TournamentClientHandler.h"

#include <lua.hpp>

#include "library/dev/src/javanet/TournamentAccessErrors.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/NetLog.h"

namespace GameServer {

namespace {

using namespace JavaNET::TournamentService;

// A default-made LuaObject belongs to no state, so the new table has to be assigned in the given
// one before fields can be set.
LuaPlus::LuaObject NewTournamentTable(LuaPlus::LuaState* state)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    return table;
}

// Copies the values into a Lua array that starts at 1: {7, 9} becomes list[1] = 7 and list[2] = 9.
// An empty vector gives an empty table, not nil, so a script can loop over it without a test.
// Values pass through double, which holds whole numbers exactly up to 2^53.
template <class T>
LuaPlus::LuaObject NumberList(LuaPlus::LuaState* state, const std::vector<T>& values)
{
    LuaPlus::LuaObject list = NewTournamentTable(state);
    int index = 0;
    for (const T& value : values)
        list.SetNumber(++index, static_cast<double>(value));
    return list;
}

// Each good's count under its id (64 bits: a number key, not an int one).
LuaPlus::LuaObject GoodCounts(LuaPlus::LuaState* state, const std::map<std::int64_t, std::int32_t>& goods)
{
    LuaPlus::LuaObject table = NewTournamentTable(state);
    lua_State* const L = state->GetCState();
    // The raw Lua calls below work on the stack, so the table itself has to be pushed first.
    table.Push(L);
    for (const auto& [id, count] : goods) {
        lua_pushnumber(L, static_cast<lua_Number>(id));
        lua_pushnumber(L, count);
        // With the key and value pushed, the table sits at -3. lua_rawset pops both of them, which
        // leaves the table on top again for the next good.
        lua_rawset(L, -3);
    }
    // Takes off the table pushed before the loop, so this function leaves the stack balanced. The
    // LuaObject still refers to the table.
    lua_pop(L, 1);
    return table;
}

// Restores the stack top of the state when a result has been handed over,
// whatever the callback left or raised.
class KeptStackTop
{
public:
    // A null state is accepted and makes both ends do nothing. The methods that build no table
    // rely on this, as they don't test the state themselves.
    explicit KeptStackTop(LuaPlus::LuaState* state) : state(state), top(state ? state->GetTop() : 0) {}
    // Locals are destroyed in reverse order, so a guard declared before the tables restores the
    // top after they are gone. Keep it the first local after the state test.
    ~KeptStackTop()
    {
        if (state)
            state->SetTop(top);
    }
    // A copy would set the stack top a second time, possibly after other code had pushed values.
    KeptStackTop(const KeptStackTop&) = delete;
    KeptStackTop& operator=(const KeptStackTop&) = delete;

private:
    LuaPlus::LuaState* const state;
    const int top;
};

// Builds the table for one reward, which holds for a range of final positions. The three reward
// lists are always present, empty if nothing of that kind is won.
LuaPlus::LuaObject RewardTable(LuaPlus::LuaState* state, const FullTournamentReward& full)
{
    LuaPlus::LuaObject table = NewTournamentTable(state);
    table.SetNumber("minPosition", full.minPosition);
    table.SetNumber("maxPosition", full.maxPosition);
    table.SetNumber("goldWon", full.reward.goldWon);
    table.SetNumber("creditWon", full.reward.creditWon);
    table.SetNumber("pointsWon", full.reward.pointsWon);
    // CreateTable makes the nested table and stores it under the key in one step, so filling the
    // returned object fills the parent's field.
    LuaPlus::LuaObject items = table.CreateTable("itemTypeRewards");
    int index = 0;
    for (const ItemTypeReward& item : full.reward.itemTypeRewards) {
        LuaPlus::LuaObject entry = items.CreateTable(++index);
        entry.SetNumber("itemTypeId", item.itemTypeId);
        entry.SetNumber("quantity", item.quantity);
    }
    LuaPlus::LuaObject vehicles = table.CreateTable("vehicleTypeRewards");
    // The counter starts over so that this list begins at 1 too. Carrying on from the items would
    // leave the first slots nil, and ipairs would stop at once.
    index = 0;
    for (const VehicleTypeReward& vehicle : full.reward.vehicleTypeRewards) {
        LuaPlus::LuaObject entry = vehicles.CreateTable(++index);
        entry.SetNumber("vehicleTypeId", vehicle.vehicleTypeId);
        entry.SetNumber("quantity", vehicle.quantity);
    }
    LuaPlus::LuaObject titles = table.CreateTable("titleTypeRewards");
    index = 0;
    for (const TitleTypeReward& title : full.reward.titleTypeRewards)
        titles.CreateTable(++index).SetString("titleTypeCode", title.titleTypeCode.c_str(),
                                              static_cast<int>(title.titleTypeCode.size()));
    return table;
}

// The table's function `name`, protected; its error is logged after the label.
template <class... A>
void CallTournamentFunction(const LuaPlus::LuaObject& table, const char* name, const char* label,
                                   const A&... args)
{
    // The callback table is nil before it is set and after it is released, so an answer arriving
    // then is dropped without a log line.
    if (!table.IsTable())
        return;
    // The function is looked up at each call, so a script may add or replace callbacks after the
    // table has been set.
    const LuaPlus::LuaObject function = table.GetByName(name);
    if (!function.IsFunction())
        return;
    // A script error comes out of the call as a LuaException and ends here, so the code that
    // delivered the answer carries on. Other exception types are not caught.
    try {
        const LuaPlus::LuaFunction<void> call(function);
        call(args...);
    } catch (const LuaPlus::LuaException& exception) {
        // The label ends in a colon and a blank, so the line reads like "GetTournamentCallback: "
        // followed by the script's message.
        SYS_LOG_ERROR(NET::GetLogger(), "TournamentClientHandler", "%s%s", label, exception.GetErrorMessage());
        LUA::ReportException(exception);
    }
}

} // namespace

void TournamentClientHandler::GetResultForAvatar(unsigned int correlator, const TournamentResultForAvatar& result)
{
    LuaPlus::LuaState* const state = callbackTable.GetState();
    // Without a state there is nowhere to make the result table, so this test has to come before
    // anything is built.
    if (!state)
        return;
    const KeptStackTop kept(state);
    LuaPlus::LuaObject table = NewTournamentTable(state);
    table.SetNumber("avatarRank", result.avatarRank);
    table.SetNumber("participantsCount", result.participantsCount);
    table.SetNumber("goldWon", result.goldWon);
    table.SetObject("itemRewardsWon", NumberList(state, result.itemRewardsWon));
    table.SetObject("vehicleRewardsWon", NumberList(state, result.vehicleRewardsWon));
    CallTournamentFunction(callbackTable, "getResultForAvatarCallback", "GetResultForAvatarCallback: ", correlator,
                           table);
}

void TournamentClientHandler::GetTournament(unsigned int correlator, const Tournament& result)
{
    LuaPlus::LuaState* const state = callbackTable.GetState();
    if (!state)
        return;
    const KeptStackTop kept(state);
    LuaPlus::LuaObject table = NewTournamentTable(state);
    table.SetNumber("id", result.id);
    table.SetNumber("gameType", result.gameType);
    table.SetString("name", result.name.c_str(), static_cast<int>(result.name.size()));
    table.SetString("map", result.map.c_str(), static_cast<int>(result.map.size()));
    table.SetNumber("nbTeams", result.nbTeams);
    table.SetNumber("nbPlayersPerTeam", result.nbPlayersPerTeam);
    // The state reaches the script as the number behind the enumeration, so changing the
    // enumeration's values changes what scripts see.
    table.SetNumber("state", static_cast<double>(static_cast<std::int32_t>(result.state)));
    table.SetNumber("tournamentStartTime", static_cast<double>(result.tournamentStartTime));
    table.SetNumber("participantsCount", result.participantsCount);
    table.SetNumber("subscriptionFee", result.subscriptionFee);
    table.SetNumber("maxRounds", result.maxRounds);
    table.SetNumber("minLevel", result.minLevel);
    table.SetNumber("maxLevel", result.maxLevel);
    table.SetNumber("minRank", result.minRank);
    table.SetNumber("maxRank", result.maxRank);
    table.SetNumber("minPlayerPerTeamAtSubscription", result.minPlayerPerTeamAtSubscription);
    table.SetObject("gameOptions", NumberList(state, result.gameOptions));
    table.SetBoolean("withFixedTeams", result.withFixedTeams);
    table.SetBoolean("allowFreePlayers", result.allowFreePlayers);
    table.SetNumber("fixedLevel", result.fixedLevel);
    CallTournamentFunction(callbackTable, "getTournamentCallback", "GetTournamentCallback: ", correlator, table);
}

void TournamentClientHandler::GetTournamentRewards(unsigned int correlator,
                                                   const std::vector<FullTournamentReward>& result)
{
    LuaPlus::LuaState* const state = callbackTable.GetState();
    if (!state)
        return;
    const KeptStackTop kept(state);
    LuaPlus::LuaObject list = NewTournamentTable(state);
    int index = 0;
    // Rewards keep the order of the answer: the first becomes list[1]. Scripts find the positions
    // in each entry, not in the index.
    for (const FullTournamentReward& reward : result)
        list.SetObject(++index, RewardTable(state, reward));
    CallTournamentFunction(callbackTable, "getTournamentRewardsCallback", "GetTournamentRewardsCallback: ", correlator,
                           list);
}

void TournamentClientHandler::GetRequirementsForAvatar(unsigned int correlator, const RequirementsForAvatar& result)
{
    LuaPlus::LuaState* const state = callbackTable.GetState();
    if (!state)
        return;
    const KeptStackTop kept(state);
    LuaPlus::LuaObject table = NewTournamentTable(state);
    table.SetNumber("id", result.id);
    table.SetNumber("avatarId", result.avatarId);
    table.SetBoolean("participating", result.participating);
    table.SetNumber("teamIndex", result.teamIndex);
    table.SetNumber("goldFee", result.goldFee);
    table.SetBoolean("fixedTeamTournament", result.fixedTeamTournament);
    table.SetBoolean("allowFreePlayers", result.allowFreePlayers);
    // A code without a name goes in as its number: nothing is dropped.
    LuaPlus::LuaObject codes = table.CreateTable("accessErrorCodes");
    int index = 0;
    for (const AccessErrorCode code : result.accessErrorCodes) {
        // One of the two branches runs for each code and advances the index once, so the list has
        // no gaps. A named code followed by an unnamed one gives a string at 1 and a number at 2,
        // so scripts must expect both types.
        if (const char* const name = AccessErrorCodeToString(code))
            codes.SetString(++index, name);
        else
            codes.SetNumber(++index, static_cast<std::int32_t>(code));
    }
    // Fees and required goods are keyed by good id with the count as value, while forbidden goods
    // are a plain array of ids. Scripts have to walk the two forms differently.
    table.SetObject("goodFees", GoodCounts(state, result.goodFees));
    table.SetObject("requiredGoods", GoodCounts(state, result.requiredGoods));
    table.SetObject("forbiddenGoods", NumberList(state, result.forbiddenGoods));
    CallTournamentFunction(callbackTable, "getRequirementsForAvatarCallback", "GetRequirementsForAvatarCallback: ",
                           correlator, table);
}

void TournamentClientHandler::GetTournamentPointTranslation(unsigned int correlator, const std::string& result)
{
    // No table is built here, so no state test is needed: the guard accepts a null state, and the
    // call below returns if the callback table is not a table.
    const KeptStackTop kept(callbackTable.GetState());
    // This callback's name has no "Callback" ending, unlike those of the other results. Scripts
    // must define it exactly so, or the answer is skipped.
    CallTournamentFunction(callbackTable, "getTournamentPointTranslation", "GetTournamentPointTranslation: ",
                           correlator, result);
}

void TournamentClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                          const std::string& details)
{
    const KeptStackTop kept(callbackTable.GetState());
    // Error type and code go to the script as plain numbers after the correlator, with the details
    // text last.
    CallTournamentFunction(callbackTable, "tournamentError", "TournamentError: ", correlator, errorType, errorCode,
                           details);
}

void TournamentClientHandler::HandleTimeout(unsigned int correlator)
{
    const KeptStackTop kept(callbackTable.GetState());
    // A timeout has nothing but the correlator to tell the script which request went unanswered.
    CallTournamentFunction(callbackTable, "tournamentTimeout", "TournamentTimeout: ", correlator);
}

} // namespace GameServer
