/*
 * Gives race scripts functions that create and measure rails, place runners, and compute distances
 * and times. The Lua methods that take arguments check them first, then use the rail map or the
 * avatar helper and push any result. Rails are kept by id from CreateRail until DeleteRails or
 * destruction. Moving a runner on the track needs SetRaceTrack beforehand, and the command
 * category exists only between CreateCommands and ReleaseCommands.
 */
#include "strida/src/client/TrainingState.h"

#include "strida/src/common/RaceTrack.h"
#include "strida/src/common/StridaLog.h"
#include "library/dev/src/ipt/CommandCategory.h"
#include "library/dev/src/ipt/CommandParser.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/ElementLua.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaState.h"

namespace Strida {

namespace {

// Lua errors leave by longjmp: every check runs before a C++ object with a
// destructor lives on the frame.
void CheckNumbers(lua_State* L, int first, int last)
{
    // Both ends are included. Comparing the type itself refuses numeric strings such as "12",
    // which lua_isnumber would accept, and missing arguments too.
    for (int i = first; i <= last; ++i)
        if (lua_type(L, i) != LUA_TNUMBER)
            luaL_argerror(L, i, "bad argument");
}

void CheckTable(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TTABLE)
        luaL_argerror(L, index, "bad argument");
}

LSD::Element* CheckElement(lua_State* L, int index)
{
    // A non-table and a table with no element behind it end in the same Lua error, so callers
    // dereference the result without a test.
    LSD::Element* const element = lua_type(L, index) == LUA_TTABLE ? LSD::LuaGetElement(L, index) : nullptr;
    if (!element)
        LuaPlus::RaiseObjectExpected<LSD::Element>(L, index);
    return element;
}

SPM::V3d VectorAt(lua_State* L, int index)
{
    SPM::V3d v;
    // Lua arrays start at 1, hence i + 1. The raw read runs no metamethods, and an entry that is
    // not a number becomes 0: {4, 5} gives (4, 5, 0).
    for (int i = 0; i < 3; ++i) {
        lua_rawgeti(L, index, i + 1);
        v[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    return v;
}

// A rail id a 32-bit unsigned holds; NaN, infinities and the rest are refused.
std::uint32_t RailId(lua_State* L, int index)
{
    // The range test must come before the conversion: casting a double such as -1 to an unsigned
    // integer is undefined.
    const lua_Number value = lua_tonumber(L, index);
    if (!LuaPlus::NumberFits<std::uint32_t>(value))
        luaL_argerror(L, index, "number out of range");
    return LuaPlus::NumberTo<std::uint32_t>(value);
}

} // namespace

TrainingState::TrainingState(LSD::LevelEngine& levelEngine, LSD::GameRenderInterface& render,
                             LSD::Parameters& parameters)
    : embedded(levelEngine, render, parameters)
{
}

TrainingState::~TrainingState()
{
    rails.clear();
    delete category;
}

void TrainingState::Initialize(LSD::LevelEngine& levelEngine)
{
    embedded.SetLevelEngine(levelEngine);
}

void TrainingState::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    GAF::GameState::RegisterLuaMethods(table);
    RegisterTrainingMethods(table);
}

void TrainingState::RegisterTrainingMethods(LuaPlus::LuaObject& table)
{
    table.Register("GetCommands", *this, &TrainingState::GetCommandsLua);
    table.Register("ComputeAvatarDistance", *this, &TrainingState::ComputeAvatarDistanceLua);
    table.Register("CreateRail", *this, &TrainingState::CreateRailLua);
    table.Register("DeleteRails", *this, &TrainingState::DeleteRailsLua);
    table.Register("GetPathLength", *this, &TrainingState::GetPathLengthLua);
    table.Register("GetPositionAtDistance", *this, &TrainingState::GetPositionAtDistanceLua);
    table.Register("GetTimeAtDistance", *this, &TrainingState::GetTimeAtDistanceLua);
    table.Register("SetAvatarPositionOnPath", *this, &TrainingState::SetAvatarPositionOnPathLua);
    table.Register("ReconciliateAvatarPosition", *this, &TrainingState::ReconciliateAvatarPositionLua);
    table.Register("MoveAvatarOnTrack", *this, &TrainingState::MoveAvatarOnTrackLua);
}

void TrainingState::CreateCommands(IPT::CommandParser& parser)
{
    // This state owns the category, so a repeated call drops the old one before the parser makes
    // another.
    delete category;
    category = parser.CreateCategory("TrainingState");
}

void TrainingState::UpdateCommands()
{
    if (category)
        category->Update();
}

void TrainingState::ReleaseCommands()
{
    delete category;
    // Without the reset, UpdateCommands, GetCommandsLua and the destructor would use a deleted
    // category.
    category = nullptr;
}

bool TrainingState::CreateRail(std::uint32_t id, const SPM::V3d& start, const SPM::V3d& end)
{
    if (rails.count(id))
        return false;
    auto rail = std::make_unique<PathRail>();
    rail->AddPoint(start);
    rail->AddPoint(end);
    rails.emplace(id, std::move(rail));
    return true;
}

PathRail* TrainingState::FindRail(std::uint32_t id) const
{
    // find adds nothing for an unknown id; an empty entry would make CreateRail treat that id as
    // taken.
    const auto found = rails.find(id);
    if (found != rails.end())
        return found->second.get();
    SYS_LOG_ERROR(GetLogger(), "TrainingState", "No rail with id %u", id);
    return nullptr;
}

int TrainingState::GetCommandsLua(lua_State* L)
{
    if (!category) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(LuaPlus::LuaState::CastState(L));
    category->RegisterLuaMethods(table);
    table.Push(L);
    return 1;
}

int TrainingState::ComputeAvatarDistanceLua(lua_State* L)
{
    CheckTable(L, 2);
    CheckNumbers(L, 3, 3);
    const double time = lua_tonumber(L, 3);
    // Declared outside the block so that it survives the LuaObject, which is destroyed before the
    // result is pushed.
    double distance = 0.0;
    {
        LuaPlus::LuaObject avatar(LuaPlus::LuaState::CastState(L), L, 2);
        distance = avatarHelper.ComputeAvatarDistanceLUA(avatar, time);
    }
    lua_pushnumber(L, distance);
    return 1;
}

int TrainingState::CreateRailLua(lua_State* L)
{
    CheckNumbers(L, 2, 2);
    CheckTable(L, 3);
    CheckTable(L, 4);
    // The returned flag is dropped, so reusing an id raises no error; a new rail under it needs
    // DeleteRails first.
    CreateRail(RailId(L, 2), VectorAt(L, 3), VectorAt(L, 4));
    return 0;
}

int TrainingState::DeleteRailsLua(lua_State*)
{
    DeleteRails();
    return 0;
}

int TrainingState::GetPathLengthLua(lua_State* L)
{
    CheckNumbers(L, 2, 2);
    // A malformed id raises a Lua error, while a valid id without a rail gives the script nil.
    const PathRail* const rail = FindRail(RailId(L, 2));
    if (!rail)
        lua_pushnil(L);
    else
        lua_pushnumber(L, rail->GetLength());
    return 1;
}

int TrainingState::GetPositionAtDistanceLua(lua_State* L)
{
    CheckNumbers(L, 2, 3);
    const PathRail* const rail = FindRail(RailId(L, 2));
    if (!rail) {
        lua_pushnil(L);
        return 1;
    }
    const float distance = float(lua_tonumber(L, 3));
    // A rail of length 0 places at its start.
    const float fraction = rail->GetLength() > 0.0f ? distance / rail->GetLength() : 0.0f;
    // Takes a fraction of the length, not a value up to 100: distance 25 on a rail of length 100
    // gives 0.25. Nothing is clamped here, so 150 passes 1.5.
    LUA::PushMatrixTable(L, rail->GetPositionAtPercentage(fraction));
    return 1;
}

int TrainingState::GetTimeAtDistanceLua(lua_State* L)
{
    // lua_tonumber turns a missing argument into 0, so without this check the speed model would
    // compute with it unnoticed.
    CheckNumbers(L, 2, 7);
    lua_pushnumber(L, avatarHelper.GetAvatarTimeAtDistance(lua_tonumber(L, 2), lua_tonumber(L, 3), lua_tonumber(L, 4),
                                                           lua_tonumber(L, 5), lua_tonumber(L, 6), lua_tonumber(L, 7)));
    return 1;
}

int TrainingState::SetAvatarPositionOnPathLua(lua_State* L)
{
    LSD::Element* const element = CheckElement(L, 2);
    CheckNumbers(L, 3, 4);
    // With an unknown rail the element is left where it is and the script carries on.
    if (const PathRail* const rail = FindRail(RailId(L, 3)))
        avatarHelper.SetAvatarPositionOnPath(*element, *rail, float(lua_tonumber(L, 4)));
    return 0;
}

int TrainingState::ReconciliateAvatarPositionLua(lua_State* L)
{
    CheckNumbers(L, 2, 5);
    const double from = lua_tonumber(L, 2);
    const double to = lua_tonumber(L, 3);
    const double duration = lua_tonumber(L, 4);
    const double elapsed = lua_tonumber(L, 5);
    // Linear interpolation in double, narrowed at the end: from 10 to 20 over 4, elapsed 1 gives
    // 12.5. It runs on past the end, so elapsed 6 gives 25.
    lua_pushnumber(L, float(from + (to - from) * elapsed / duration));
    return 1;
}

int TrainingState::MoveAvatarOnTrackLua(lua_State* L)
{
    LSD::Element* const element = CheckElement(L, 2);
    CheckNumbers(L, 3, 4);
    // Tested after the arguments, so wrong ones raise an error even without a track; a missing
    // track is only logged.
    if (!raceTrack) {
        SYS_LOG_ERROR(GetLogger(), "TrainingState", "MoveAvatarOnTrack: no race track");
        return 0;
    }
    avatarHelper.MoveAvatarOnTrack(*element, *raceTrack, float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)));
    return 0;
}

} // namespace Strida
