/*
 * Lets a script replace parts of a motion law. RegisterCallbacks copies the functions of a script
 * table into a map by name, and each query looks up its name there, calls the function in
 * protected mode and converts the first result. When the name is absent or the call fails, the
 * query gives its default instead, so a script error never leaves the motion without a value.
 */
#include "library/dev/src/gametools/LuaTrajectoryFunction.h"

#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"

namespace GameTools::Trajectories {

LuaTrajectoryFunction::LuaTrajectoryFunction(const std::string& typeName) : TrajectoryFunction(typeName) {}

LuaTrajectoryFunction::~LuaTrajectoryFunction()
{
    callbacks.clear();
}

const LuaPlus::LuaObject* LuaTrajectoryFunction::FindCallback(const char* callbackName) const
{
    // The pointer names the map's own entry: later registrations leave it valid, Clear does not.
    const auto found = callbacks.find(callbackName);
    return found == callbacks.end() ? nullptr : &found->second;
}

template <class Read>
bool LuaTrajectoryFunction::CallCallback(const LuaPlus::LuaObject& function, bool withTime, double t, Read read) const
{
    const LuaPlus::LuaObject self = GetLuaObject(function.GetState());
    // The first lambda returns how many arguments it pushed: 1 for the table alone, 2 with the
    // time.
    return ProtectedCall(
        function, 1,
        [&](lua_State* L) {
            self.Push(L);
            if (!withTime)
                return 1;
            lua_pushnumber(L, t);
            return 2;
        },
        read);
}

// The caller works out the fallback beforehand, so the base's method runs even when a callback
// answers.
SPM::V3d LuaTrajectoryFunction::ComputeVector(const char* callbackName, double relTime,
                                              const SPM::V3d& fallback) const
{
    const LuaPlus::LuaObject* const function = FindCallback(callbackName);
    if (!function)
        return fallback;
    SPM::V3d result = fallback;
    const bool called = CallCallback(*function, true, relTime, [&](lua_State* L, int first) {
        result = LUA::GetV3d(LuaPlus::LuaObject(function->GetState(), L, first));
    });
    return called ? result : fallback;
}

SPM::V3d LuaTrajectoryFunction::ComputePos(double relTime) const
{
    return ComputeVector("ComputePos", relTime, TrajectoryFunction::ComputePos(relTime));
}

SPM::V3d LuaTrajectoryFunction::ComputeSpeed(double relTime) const
{
    return ComputeVector("ComputeSpeed", relTime, TrajectoryFunction::ComputeSpeed(relTime));
}

// Does not go through ComputeVector, because there nil would have no meaning of its own.
SPM::V3d LuaTrajectoryFunction::ComputeDirection(double relTime) const
{
    const SPM::V3d fallback = TrajectoryFunction::ComputeDirection(relTime);
    const LuaPlus::LuaObject* const function = FindCallback("ComputeDirection");
    if (!function)
        return fallback;
    SPM::V3d result = fallback;
    const bool called = CallCallback(*function, true, relTime, [&](lua_State* L, int first) {
        // nil is a direction too: none at all, not the default one.
        if (lua_isnil(L, first))
            result = SPM::V3d::Zero();
        else
            result = LUA::GetV3d(LuaPlus::LuaObject(function->GetState(), L, first));
    });
    return called ? result : fallback;
}

SPM::Mtx3 LuaTrajectoryFunction::ComputeRotationMatrix(double relTime) const
{
    // The script's name for this callback is "ComputeMatrix", unlike the method's. The base's
    // matrix is computed only when it is needed, on a missing or failed callback.
    const LuaPlus::LuaObject* const function = FindCallback("ComputeMatrix");
    if (!function)
        return TrajectoryFunction::ComputeRotationMatrix(relTime);
    SPM::Mtx3 result;
    const bool called = CallCallback(*function, true, relTime, [&](lua_State* L, int first) {
        if (lua_isnil(L, first))
            result = SPM::Mtx3::Zero();
        else
            result = LUA::GetMtx4x3(LuaPlus::LuaObject(function->GetState(), L, first)).GetRotation();
    });
    return called ? result : TrajectoryFunction::ComputeRotationMatrix(relTime);
}

bool LuaTrajectoryFunction::CanStop() const
{
    const LuaPlus::LuaObject* const function = FindCallback("CanStop");
    if (!function)
        return true;
    bool result = true;
    // Lua's truth rules apply: nil and false forbid stopping, while the number 0 counts as true.
    const bool called =
        CallCallback(*function, false, 0.0, [&](lua_State* L, int first) { result = lua_toboolean(L, first) != 0; });
    return called ? result : true;
}

bool LuaTrajectoryFunction::CanEndATrajectory() const
{
    const LuaPlus::LuaObject* const function = FindCallback("CanEndATrajectory");
    if (!function)
        return false;
    bool result = false;
    const bool called =
        CallCallback(*function, false, 0.0, [&](lua_State* L, int first) { result = lua_toboolean(L, first) != 0; });
    // A failed call counts as a refusal, the same answer as having no callback.
    return called && result;
}

void LuaTrajectoryFunction::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    TrajectoryFunction::RegisterLuaMethods(table);
    table.RegisterObjectFunctor("RegisterCallbacks", &LuaTrajectoryFunction::RegisterCallbacksLua);
    luaTable = table;
}

void LuaTrajectoryFunction::Clear()
{
    TrajectoryFunction::Clear();
    // RegisterCallbacks never replaces an entry, so without this the old functions would win over
    // those registered afterwards.
    callbacks.clear();
}

void LuaTrajectoryFunction::RegisterCallbacks(const LuaPlus::LuaObject& table)
{
    // Two levels of handling: an exception from one entry is reported and the loop goes on, while
    // one from the iteration itself ends it. Entries added before that stay.
    try {
        for (LuaPlus::LuaTableIterator it(table); it; it.Next()) {
            try {
                const LuaPlus::LuaObject& key = it.GetKey();
                // A number key is stored as its text. For strings the length is passed along, so a
                // name with a zero byte inside is kept whole.
                const std::string name =
                    key.IsNumber() ? key.ToString() : std::string(key.GetString(), key.StrLen());
                // Other values are passed over without a report, so a script may keep data beside
                // its functions.
                if (it.GetValue().IsFunction())
                    callbacks.emplace(name, it.GetValue());
            } catch (const LuaPlus::LuaException& e) {
                LUA::ReportException(e);
            }
        }
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

int LuaTrajectoryFunction::RegisterCallbacksLua(lua_State* L)
{
    // Slot 1 holds the table the method was called on, so the callbacks' table is argument 2.
    CheckTableArgument(L, 2, false);
    RegisterCallbacks(LuaPlus::LuaObject(LuaPlus::LuaState::CastState(L), L, 2));
    return 0;
}

} // namespace GameTools::Trajectories
