/*
 * Plays a tennis score forward one point at a time. AddPoint moves the game counters, WinGame
 * turns a won game into a game of the current set, and WinSet turns a won set into a set of the
 * match; the outcome goes back up in a PointResult. SetRules must come before the first AddPoint,
 * and again after reading into a new score, since the archive does not carry the rules. Scripts
 * drive the same object through the methods bound in RegisterLuaMethods.
 */
#include "racqel/src/common/Score.h"

#include "racqel/src/common/GameRules.h"
#include "racqel/src/common/RacqelLog.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"

namespace Racqel {
namespace Score {

namespace {

// A new table the record fills, as the method's one result.
template <class Record>
int PushNewTable(lua_State* L, const Record& record)
{
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    record.ToLua(table);
    table.Push(L);
    return 1;
}

} // namespace

Score::Score() = default;
Score::~Score() = default;

void Score::ResetPoints()
{
    tieBreak = false;
    points.Reset();
}

void Score::Assign(const Score& other)
{
    if (&other == this)
        return;
    tieBreak = other.tieBreak;
    points = other.points;
}

PointResult Score::AddPoint(std::size_t sideIndex)
{
    PointResult result;
    if (!rules) {
        SYS_LOG_ERROR(GetLogger(), "Score", "AddPoint called without game rules");
        return result;
    }
    // A score read or assigned with no set plays on in a new one.
    if (points.sets.empty())
        points.sets.emplace_back();
    std::uint32_t& own = points.game.Side(sideIndex);
    std::uint32_t& other = points.game.Side(sideIndex == 0 ? 1 : 0);
    // True on any point scored while the opponent has none, even the first at 0-0, so it tells of
    // a love game only together with hasWonGame.
    result.isLoveGame = other == 0;
    bool wonGame = false;
    if (tieBreak) {
        ++own;
        // With 7 tie-break points, 7-6 plays on and 8-6 wins. The signed 64-bit difference keeps a
        // trailing side from wrapping to a huge lead.
        wonGame = own >= rules->GetTieBreakPoints() && std::int64_t(own) - std::int64_t(other) >= 2;
    } else if (own < 3) {
        ++own;
    } else if ((own == 3 && other < 3) || own == 4) {
        // Either 40 against at most 30, or a point scored from advantage.
        wonGame = true;
    } else if (own == 3 && other == 3) {
        // Deuce: the scorer takes the advantage.
        own = 4;
    } else if (own == 3 && other == 4) {
        // The opponent loses the advantage and the game is back at deuce, 3-3.
        other = 3;
    }
    if (wonGame) {
        WinGame(sideIndex, result);
        result.hasWonGame = true;
    }
    return result;
}

void Score::WinGame(std::size_t sideIndex, PointResult& result)
{
    points.game = ScoreAtom();
    result.hasWonSet = false;
    result.hasWonMatch = false;
    ScoreAtom& set = points.sets.back();
    // Both counts are copied because WinSet may append a set, which can invalidate the reference.
    const std::uint32_t w = ++set.Side(sideIndex);
    const std::uint32_t l = set.Side(sideIndex == 0 ? 1 : 0);
    const std::uint32_t winning = rules->GetWinningGames();
    if (w < winning)
        return;
    // With 6 winning games and the two-game difference on, 6-4 wins the set and 6-5 does not.
    // Without the difference 6-5 is enough, so a tie-break is not reached.
    bool wonSet = !rules->UsesTwoGameDifference() || std::int64_t(w) - std::int64_t(l) >= 2 || winning == 1;
    if (!wonSet && rules->UsesTieBreak() && l >= winning) {
        // Still with 6 games: at 6-6 the next game becomes a tie-break, and its winner takes the
        // set at 7-6.
        if (w > winning)
            wonSet = true;
        else if (w == winning)
            tieBreak = true;
    }
    if (wonSet) {
        result.hasWonSet = true;
        result.hasWonMatch = WinSet(sideIndex);
    }
}

bool Score::WinSet(std::size_t sideIndex)
{
    const std::uint32_t won = ++points.wonSets.Side(sideIndex);
    // The next set starts with ordinary games.
    tieBreak = false;
    // No set is opened after the deciding one, so the last entry remains a set that was played.
    if (won >= rules->GetWinningSets())
        return true;
    points.sets.emplace_back();
    return false;
}

void Score::Write(NET::Serializer::OArchive& ar) const
{
    ar & tieBreak & points.game & points.sets & points.wonSets;
}

void Score::Read(NET::Serializer::IArchive& ar)
{
    ar & tieBreak & points.game & points.sets & points.wonSets;
}

std::string Score::PointText(std::size_t sideIndex) const
{
    const std::uint32_t counter = points.game.Side(sideIndex);
    if (tieBreak)
        return std::to_string(counter);
    static const char* const texts[] = {"0", "15", "30", "40", "A"};
    // Counters above 4 have no text outside a tie-break, for example when the flag is cleared in
    // the middle of one.
    return counter < 5 ? texts[counter] : "[error]";
}

void Score::LogCurrentGame(const SYS::LoggerPtr& logger) const
{
    SYS_LOG_INFO(logger, "Score", "Current game: %s - %s", PointText(0).c_str(), PointText(1).c_str());
}

void Score::LogGames(const SYS::LoggerPtr& logger, const std::string& name1, const std::string& name2) const
{
    const std::string* const names[] = {&name1, &name2};
    for (std::size_t side = 0; side < 2; ++side) {
        std::string text = "Score - " + *names[side] + " - ";
        for (const ScoreAtom& set : points.sets)
            text += "\t" + std::to_string(set.Side(side));
        SYS_LOG_INFO(logger, "Score", "%s", text.c_str());
    }
}

int Score::AddPointFromIdLua(lua_State* L)
{
    // Argument 1 is the object itself. The type check also refuses numeric strings, which
    // lua_tonumber would convert.
    if (lua_type(L, 2) != LUA_TNUMBER)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    // Ids count from 1 and indices from 0; any id other than 1 scores for side 2.
    const auto id = LuaPlus::NumberTo<std::int64_t>(lua_tonumber(L, 2));
    return PushNewTable(L, AddPoint(id == 1 ? 0 : 1));
}

int Score::GetScoreLua(lua_State* L)
{
    return PushNewTable(L, points);
}

void Score::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("ResetPoints", this, &Score::ResetPoints);
    table.RegisterObjectDirect("SetTieBreak", this, &Score::SetTieBreak);
    table.RegisterObjectDirect("IsInTieBreak", this, &Score::IsInTieBreak);
    table.RegisterObjectDirect("GetOpponentId", this, &Score::GetOpponentId);
    table.RegisterObjectFunctor("AddPointFromId", &Score::AddPointFromIdLua);
    table.RegisterObjectFunctor("GetScore", &Score::GetScoreLua);
}

} // namespace Score
} // namespace Racqel
