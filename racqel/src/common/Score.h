#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "racqel/src/common/PointResult.h"
#include "racqel/src/common/Points.h"
#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/sys/Log.h"

struct lua_State;

namespace Racqel {

class GameRules;

namespace Score {

// The score of a tennis match between side 1 and side 2, moved on point by
// point by the rules it refers to. Outside a tie-break the game counters 0 to
// 4 stand for "0", "15", "30", "40" and "A"; inside one they count plainly.
class Score : public virtual LuaPlus::Bound
{
public:
    Score();
    virtual ~Score();
    Score(const Score&) = default;
    Score& operator=(const Score&) = default;

    // "__object" and the scripts' methods.
    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    // Side 1 for index 0, side 2 for any other.
    PointResult AddPoint(std::size_t sideIndex);
    void ResetPoints();
    void SetTieBreak(bool flag) { tieBreak = flag; }
    bool IsInTieBreak() const { return tieBreak; }
    // 2 for 1, otherwise 1.
    std::uint32_t GetOpponentId(std::int32_t id) const { return id == 1 ? 2 : 1; }
    // The tie-break flag and the points of another score; the rules stay.
    void Assign(const Score& other);

    // Not owned; the score plays by no rules until it is given some.
    void SetRules(const GameRules* value) { rules = value; }
    const GameRules* GetRules() const { return rules; }
    const Points& GetPoints() const { return points; }

    // The wire form; the rules are not part of it.
    void Write(NET::Serializer::OArchive& ar) const;
    void Read(NET::Serializer::IArchive& ar);
    void serialize(NET::Serializer::OArchive& ar, unsigned int) const { Write(ar); }
    void serialize(NET::Serializer::IArchive& ar, unsigned int) { Read(ar); }

    // "Score - <name> - " and the side's games of every set, one line a side.
    void LogGames(const SYS::LoggerPtr& logger, const std::string& name1, const std::string& name2) const;
    // "Current game: <side 1> - <side 2>".
    void LogCurrentGame(const SYS::LoggerPtr& logger) const;
    // The counter as the umpire calls it, or in decimal in a tie-break.
    std::string PointText(std::size_t sideIndex) const;

private:
    void WinGame(std::size_t sideIndex, PointResult& result);
    bool WinSet(std::size_t sideIndex);

    int AddPointFromIdLua(lua_State* L);
    int GetScoreLua(lua_State* L);

    const GameRules* rules = nullptr;
    bool tieBreak = false;
    Points points;
};

} // namespace Score
} // namespace Racqel
