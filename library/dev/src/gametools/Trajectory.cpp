/*
 * Builds a path as a chain of functions over time and plays it back. Create asks the collision
 * callbacks when the current function is cut short, closes it there, takes the next function from
 * the chosen callback and repeats until the end time, a rest or no collision. Functions work in
 * time from their own begin; the chain, the clock and the stored collision data use time from the
 * start of the path. Next moves the clock and picks the current function for the plain getters,
 * while the At getters take a time. Callbacks and collision data are owned here, the functions are
 * not.
 */
#include "library/dev/src/gametools/Trajectory.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "library/dev/src/gametools/CollisionCallbackLua.h"
#include "library/dev/src/gametools/CollisionData.h"
#include "library/dev/src/gametools/CollisionResult.h"
#include "library/dev/src/gametools/GameToolsLog.h"
#include "library/dev/src/gametools/StopFunction.h"
#include "library/dev/src/gametools/TrajectoryFunction.h"
#include "library/dev/src/gametools/TrajectoryManager.h"
#include "library/dev/src/gametools/TrajectoryLua.h"
#include "library/dev/src/gametools/TrajectoryReconciliator.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/sys/Log.h"

namespace GameTools::Trajectories {

namespace {

// A value of another state cannot be pushed: it goes as nil.
void PushInState(lua_State* L, LuaPlus::LuaState* state, const LuaPlus::LuaObject& value)
{
    // Pushing nil keeps the argument count fixed, so the function called still finds its data in
    // last place.
    if (value.GetState() == state)
        value.Push(L);
    else
        lua_pushnil(L);
}

} // namespace

// The range of the previous GetCollisionPosAndDelayListFromRange call, one value for all
// trajectories.
double Trajectory::lastRange = 0.0;

Trajectory::Trajectory(const std::string& name, TrajectoryManager* manager) : name(name), manager(manager)
{
    RegisterLiveObject(this, ScriptObjectKind::Trajectory);
}

Trajectory::~Trajectory()
{
    // The order matters. The hook runs while the chain can still be read, and Clear runs while the
    // Lua table exists, since cleaning up collision data may call functions of that table. The
    // table is released last.
    CallLuaHook("OnFinalize");
    Clear();
    for (auto& entry : collisionCallbacks)
        delete entry.second;
    collisionCallbacks.clear();
    for (auto& entry : sequences)
        for (AbstractCollisionCallback* callback : entry.second)
            delete callback;
    sequences.clear();
    // DetachTrajectory may call back into DetachReconciliator, which erases from the member set.
    // Walking a separate set keeps the loop valid, and clear gives the moved-from member a known
    // state.
    const std::set<TrajectoryReconciliator*> attached = std::move(reconciliators);
    reconciliators.clear();
    for (TrajectoryReconciliator* reconciliator : attached)
        reconciliator->DetachTrajectory();
    UnregisterLiveObject(this);
    ReleaseObjectTable(luaObject);
}

void Trajectory::AttachReconciliator(TrajectoryReconciliator* reconciliator)
{
    reconciliators.insert(reconciliator);
}

void Trajectory::DetachReconciliator(TrajectoryReconciliator* reconciliator)
{
    reconciliators.erase(reconciliator);
}

// Building ------------------------------------------------------------------

// Counts a running Create; the last one out carries out a deletion asked for
// meanwhile, however Create ends. Nothing of the trajectory runs after it.
struct Trajectory::BuildScope
{
    explicit BuildScope(Trajectory& trajectory) : trajectory(trajectory) { ++trajectory.buildDepth; }
    ~BuildScope()
    {
        // A hook or callback may call Create again. The depth then goes 1, 2, 1, 0, and only the
        // step to 0 may delete, when no outer Create still uses the members.
        if (--trajectory.buildDepth == 0 && trajectory.deleteWhenBuilt)
            delete &trajectory;
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    Trajectory& trajectory;
};

void Trajectory::Create(TrajectoryFunction& first, const std::string& sequence, double endTime)
{
    // Declared first, hence destroyed last: the deletion it may carry out comes after the other
    // locals are gone.
    const BuildScope building(*this);
    CallLuaHook("OnCreateBegin");
    // Comes before the first function is set up, because that function may belong to the old
    // chain, whose functions are all cleared here.
    Clear();
    first.SetBeginTime(0.0);
    double t = 0.0;
    int position = 0;
    CollisionResult result;
    TrajectoryFunction* f = &first;
    bool inList = false;
    // With an end time of 0 or less no collision is looked for, and the first function goes into
    // the chain as it is.
    if (endTime > 0.0) {
        do {
            result.Reset();
            if (sequence.empty()) {
                FindCollision(*f, result);
            } else {
                FindCollisionInSequence(*f, sequence, position, result);
                // The position moves on only when the sequence's own callback was chosen. A
                // collision from the general callbacks leaves it, so the same entry is tried again
                // on the next function.
                if (result.HasSequenceIndex())
                    position = result.GetSequenceIndex();
            }
            if (!result.IsFound())
                break;
            // The collision time counts from the begin of f. If f began at 2 and collides at 0.5,
            // it ends at 2.5 and the next function begins there.
            const double tNext = t + result.GetTime();
            f->SetEndTime(tNext);
            AddTrajectoryFunction(*f, t);
            // Tells the code after the loop that f is already in the chain, so that a break from
            // here on does not add it twice.
            inList = true;
            const SPM::V3d v = f->ComputeSpeed(result.GetTime());
            // The limit applies to a squared length, so it means a speed under 0.001. The body has
            // come to rest, and f stays last with its end time set.
            if (f->CanStop() && v.GetSquaredLength() < 1e-6f)
                break;
            // Collisions at relative time 0 do not move t, so the end time alone would not stop
            // such a chain.
            if (functions.size() >= kMaxChainLength) {
                SYS_LOG_ERROR(logger, "Trajectory", "Trajectory %s reached %zu functions: its chain is cut there",
                              name.c_str(), kMaxChainLength);
                break;
            }
            // t is still the begin of f here; ProcessCollision needs that to place the collision
            // data in time.
            TrajectoryFunction* const next = ProcessCollision(result, *f, t);
            if (!next) {
                SYS_LOG_ERROR(logger, "Trajectory",
                              "TrajectoryFunction %s collision didn't return a new trajectory function (for "
                              "trajectory %s)",
                              f->GetName().c_str(), name.c_str());
                break;
            }
            next->SetBeginTime(tNext);
            t = tNext;
            f = next;
            inList = false;
        } while (endTime > t);
    }
    // f is still outside the chain when no collision was found for it, when it begins at or after
    // endTime, or when the loop never ran.
    if (!inList)
        AddTrajectoryFunction(*f, t);
    // An end time of 0 means open-ended, and t then stays at the begin of f.
    if (f->GetEndTime() != 0.0)
        t = f->GetEndTime();
    // A stop function answers true, so no second stop is put behind one.
    if (!f->CanEndATrajectory()) {
        if (TrajectoryFunction* const stop = CreateStopFunctionAtEnd(*f, t)) {
            AddTrajectoryFunction(*stop, t);
            if (AbstractCollisionData* const data = GetStopCollisionData(t))
                StoreCollisionData(t, data);
        }
    }
    currentTime = 0.0;
    // Looked up by index because GetTrajectoryFunction answers null while there is no current
    // function, and Clear has just removed it.
    currentFunction = GetTrajectoryByIndex(GetTrajectoryIndexInTime(0.0));
    CallLuaHook("OnCreateEnd");
}

// Callbacks and sequences stay, so Create can build a new chain with them. The collision data goes
// last, so its cleanup already sees an empty chain.
void Trajectory::Clear()
{
    currentTime = 0.0;
    currentFunction = nullptr;
    for (TrajectoryFunction* function : functions)
        function->Clear();
    functions.clear();
    DeleteStoredCollisionData();
}

void Trajectory::AddTrajectoryFunction(TrajectoryFunction& function, double t)
{
    function.SetBeginTime(t);
    function.SetParentName(name);
    functions.push_back(&function);
}

// Only callbacks filed under the function's name take part. Each proposes a time counted from the
// function's begin, and a new time is recorded only if IsBetter accepts it against what the result
// holds.
void Trajectory::FindCollision(TrajectoryFunction& function, CollisionResult& result)
{
    result.Reset();
    const auto range = collisionCallbacks.equal_range(function.GetName());
    for (auto it = range.first; it != range.second; ++it) {
        AbstractCollisionCallback* const callback = it->second;
        if (!callback->IsEnabled())
            continue;
        const double c = callback->ComputeCollisionTime(function);
        if (!result.IsBetter(c))
            continue;
        // A function that can stop may come to rest: a collision while it is
        // (almost) still does not count.
        if (function.CanStop() && !(function.ComputeSpeed(c).GetSquaredLength() > 1e-6f))
            continue;
        result.Record(c, callback);
    }
}

void Trajectory::FindCollisionInSequence(TrajectoryFunction& function, const std::string& sequence, int position,
                                         CollisionResult& result)
{
    // The general callbacks are asked first, and the sequence's callback must then do better than
    // their result. If the sequence is unknown or used up, their result stands.
    FindCollision(function, result);
    const auto found = sequences.find(sequence);
    if (found == sequences.end()) {
        SYS_LOG_ERROR(logger, "Trajectory", "No sequence %s found", sequence.c_str());
        return;
    }
    const std::vector<AbstractCollisionCallback*>& list = found->second;
    if (position < 0 || position >= static_cast<int>(list.size()))
        return;
    AbstractCollisionCallback* const callback = list[static_cast<std::size_t>(position)];
    if (!callback->IsEnabled())
        return;
    // Unlike the general callbacks, this one is neither matched to the function's name nor dropped
    // for a body almost at rest.
    const double c = callback->ComputeCollisionTime(function);
    if (result.IsBetter(c))
        result.Record(c, position + 1, callback);
}

TrajectoryFunction* Trajectory::ProcessCollision(CollisionResult& result, TrajectoryFunction& function, double t)
{
    CollisionDataMap data;
    // The callback fills the map with objects that pass to the trajectory, keyed by times that
    // count from the function's begin.
    TrajectoryFunction* const next = result.GetCallback()->ComputeCollision(function, result.GetTime(), data);
    if (!next) {
        // Nothing keeps data of a collision that leads nowhere.
        for (auto& entry : data)
            delete entry.second;
        return nullptr;
    }
    for (auto& entry : data) {
        // Setup runs before the object is stored, so a look-up made from it does not find the
        // object yet. The key is then shifted to path time: 0.25 in a function begun at 2 is
        // stored as 2.25.
        entry.second->SetupCollisionData(*this);
        collisionData.emplace(entry.first + t, entry.second);
    }
    return next;
}

TrajectoryFunction* Trajectory::CreateStopFunctionAtEnd(TrajectoryFunction& function, double t)
{
    // The stop takes over the place and direction the function has at t. For a function that began
    // at 3 and ends at 5 they are computed at 2. An open-ended one comes with t equal to its
    // begin, so they are computed at 0.
    const double r = t - function.GetBeginTime();
    const SPM::V3d pos = function.ComputePos(r);
    const SPM::V3d dir = function.ComputeDirection(r);
    // Done even without a manager, when no stop can be made.
    function.SetEndTime(t);
    return manager ? manager->CreateStopFunction(dir, pos) : nullptr;
}

// Callbacks -----------------------------------------------------------------

AbstractCollisionCallback* Trajectory::AddCollisionCallbackByName(const std::string& callbackName,
                                                                  const std::string& key)
{
    // A missing manager or factory ends in the same error and null as a factory that makes
    // nothing.
    AbstractCollisionCallbackFactory* const factory = manager ? manager->GetCollisionCallbackFactory() : nullptr;
    AbstractCollisionCallback* const callback = factory ? factory->Create(key, callbackName) : nullptr;
    if (!callback) {
        SYS_LOG_ERROR(logger, "Trajectory", "Could not create collision callback for name %s", callbackName.c_str());
        return nullptr;
    }
    // Filed under the callback's own name, which FindCollision matches with the function's name;
    // the name passed in only goes to the factory and the log.
    collisionCallbacks.emplace(callback->GetName(), callback);
    return callback;
}

AbstractCollisionCallback* Trajectory::AddSequenceCallbackByName(const std::string& callbackName,
                                                                 const std::string& sequence, const std::string& key)
{
    AbstractCollisionCallbackFactory* const factory = manager ? manager->GetCollisionCallbackFactory() : nullptr;
    AbstractCollisionCallback* const callback = factory ? factory->Create(key, callbackName) : nullptr;
    if (!callback) {
        SYS_LOG_ERROR(logger, "Trajectory", "Could not create collision callback for name %s", callbackName.c_str());
        return nullptr;
    }
    // The order of these calls is the order of the sequence, since FindCollisionInSequence picks
    // entries by position. The first call for a name creates its list.
    sequences[sequence].push_back(callback);
    return callback;
}

AbstractCollisionCallback* Trajectory::AddCollisionCallbackLua(const std::string& callbackName,
                                                               const LuaPlus::LuaObject& timeFunction,
                                                               const LuaPlus::LuaObject& collisionFunction)
{
    // A callback needs one function for the time and one for the collision itself, so nothing is
    // made unless both are given.
    if (timeFunction.IsNil() || collisionFunction.IsNil()) {
        SYS_LOG_ERROR(logger, "Trajectory", "Could not add collision callback for %s", callbackName.c_str());
        return nullptr;
    }
    auto* const callback = new CollisionCallbackLua(callbackName);
    callback->SetLuaFunctions(timeFunction, collisionFunction);
    // Filed under the name passed in, which must be that of a trajectory function for
    // FindCollision to find it.
    collisionCallbacks.emplace(callbackName, callback);
    return callback;
}

AbstractCollisionCallback* Trajectory::AddSequenceCallbackLua(const std::string& callbackName,
                                                              const std::string& sequence,
                                                              const LuaPlus::LuaObject& timeFunction,
                                                              const LuaPlus::LuaObject& collisionFunction)
{
    if (timeFunction.IsNil() || collisionFunction.IsNil()) {
        SYS_LOG_ERROR(logger, "Trajectory", "Could not add sequence %s callback for %s", sequence.c_str(),
                      callbackName.c_str());
        return nullptr;
    }
    auto* const callback = new CollisionCallbackLua(callbackName);
    callback->SetLuaFunctions(timeFunction, collisionFunction);
    // Goes into the same list as callbacks made by the factory, so one sequence may mix both
    // kinds.
    sequences[sequence].push_back(callback);
    return callback;
}

// Clock and look-ups --------------------------------------------------------

void Trajectory::SetNextFrameTime(double t)
{
    // Replaces the clock's value for one step. After a frame time of 2, Next(0.1) gives 2.1 and
    // another Next(0.1) gives 2.2. The flag is separate because 0 is a valid time as well.
    nextFrameTime = t;
    hasNextFrameTime = true;
}

void Trajectory::Next(double dt)
{
    // Once the clock has run past a closed chain there is no current function, and the clock stays
    // put until Create sets one. A frame time set meanwhile is kept, not used up.
    if (!currentFunction)
        return;
    if (hasNextFrameTime) {
        currentTime = nextFrameTime + dt;
        hasNextFrameTime = false;
    } else {
        currentTime += dt;
    }
    RefreshCurrentFunction();
}

void Trajectory::RefreshCurrentFunction()
{
    const TrajectoryFunction* const f = currentFunction;
    const double end = f->GetEndTime();
    // Keeps the function while it is open-ended or not yet over. The length test sends a function
    // without duration to the look-up anyway: one that begins and ends at 0 would otherwise pass
    // for open-ended.
    if ((end == 0.0 || currentTime < end) && std::fabs(end - f->GetBeginTime()) >= 1e-6)
        return;
    currentFunction = GetTrajectoryFunction(currentTime);
}

int Trajectory::GetTrajectoryIndexInTime(double t) const
{
    // Counts from 1; 0 comes only from an empty chain. With ends 2, 5 and 0, time 1 gives 1 and
    // time 2 gives 2, as a shared instant belongs to the later function. Time 6 fails all three
    // tests and gives 3, the open-ended last one.
    for (std::size_t i = 0; i < functions.size(); ++i)
        if (t < functions[i]->GetEndTime())
            return static_cast<int>(i + 1);
    return static_cast<int>(functions.size());
}

TrajectoryFunction* Trajectory::GetTrajectoryByIndex(int index) const
{
    if (functions.empty())
        return nullptr;
    // An index out of range goes to the nearest end, so 0 gives the first function.
    const int clamped = std::clamp(index, 1, static_cast<int>(functions.size()));
    return functions[static_cast<std::size_t>(clamped - 1)];
}

TrajectoryFunction* Trajectory::GetTrajectoryFunction(double t) const
{
    // Without a current function, as while Create builds the chain or after the clock has run out,
    // no time is answered and callers use their fallback.
    if (!currentFunction)
        return nullptr;
    TrajectoryFunction* const f = GetTrajectoryByIndex(GetTrajectoryIndexInTime(t));
    if (!f)
        return nullptr;
    // Past the last end there is no function. The end itself still counts, so the final state can
    // be read at that exact time.
    return (f->GetEndTime() == 0.0 || t <= f->GetEndTime()) ? f : nullptr;
}

SPM::V3d Trajectory::GetPosAt(double t) const
{
    const TrajectoryFunction* const f = GetTrajectoryFunction(t);
    // Functions take time from their own begin, hence the subtraction. Where none covers t, the
    // body counts as being at its last position.
    return f ? f->ComputePos(t - f->GetBeginTime()) : GetLastPosition();
}

SPM::V3d Trajectory::GetSpeedAt(double t) const
{
    const TrajectoryFunction* const f = GetTrajectoryFunction(t);
    // Beyond the chain the body does not move, so the speed is zero.
    return f ? f->ComputeSpeed(t - f->GetBeginTime()) : SPM::V3d::Zero();
}

const TrajectoryFunction* Trajectory::FunctionForDirection(double t, double& relTime) const
{
    // The cap compares with the end time's value itself: an open-ended
    // function is evaluated at 0 for every t after its begin.
    if (const TrajectoryFunction* const f = GetTrajectoryFunction(t)) {
        const double r = t - f->GetBeginTime();
        relTime = r > f->GetEndTime() ? f->GetEndTime() : r;
        return f;
    }
    if (functions.empty())
        return nullptr;
    relTime = functions.back()->GetEndTime();
    return functions.back();
}

SPM::V3d Trajectory::GetDirectionAt(double t) const
{
    double r = 0.0;
    const TrajectoryFunction* const f = FunctionForDirection(t, r);
    return f ? f->ComputeDirection(r) : SPM::V3d::Zero();
}

SPM::Mtx3 Trajectory::GetRotationMatrixAt(double t) const
{
    double r = 0.0;
    const TrajectoryFunction* const f = FunctionForDirection(t, r);
    return f ? f->ComputeRotationMatrix(r) : SPM::Mtx3::Zero();
}

SPM::V3d Trajectory::GetPos() const
{
    // Zero without a current function, unlike GetPosAt, which falls back on the last position.
    return currentFunction ? currentFunction->ComputePos(currentTime - currentFunction->GetBeginTime())
                           : SPM::V3d::Zero();
}

SPM::V3d Trajectory::GetSpeed() const
{
    return currentFunction ? currentFunction->ComputeSpeed(currentTime - currentFunction->GetBeginTime())
                           : SPM::V3d::Zero();
}

SPM::V3d Trajectory::GetDirection() const
{
    return currentFunction ? currentFunction->ComputeDirection(currentTime - currentFunction->GetBeginTime())
                           : SPM::V3d::Zero();
}

SPM::Mtx3 Trajectory::GetRotationMatrix() const
{
    return currentFunction ? currentFunction->ComputeRotationMatrix(currentTime - currentFunction->GetBeginTime())
                           : SPM::Mtx3::Zero();
}

SPM::V3d Trajectory::GetOriginPosition() const
{
    return functions.empty() ? SPM::V3d::Zero() : functions.front()->GetOrigin();
}

SPM::V3d Trajectory::GetFirstTrajectorySpeed() const
{
    return functions.empty() ? SPM::V3d::Zero() : functions.front()->GetOriginSpeed();
}

SPM::V3d Trajectory::GetLastPosition() const
{
    if (functions.empty())
        return SPM::V3d::Zero();
    const TrajectoryFunction* const last = functions.back();
    // An open-ended function has no end to evaluate, so its origin is given instead.
    return last->GetEndTime() != 0.0 ? last->GetEndPosition() : last->GetOrigin();
}

SPM::V3d Trajectory::GetLastDirection() const
{
    if (functions.empty())
        return SPM::V3d::Zero();
    return functions.back()->ComputeDirection(functions.back()->GetEndTime());
}

SPM::Mtx3 Trajectory::GetLastRotationMatrix() const
{
    if (functions.empty())
        return SPM::Mtx3::Zero();
    return functions.back()->ComputeRotationMatrix(functions.back()->GetEndTime());
}

double Trajectory::GetEndTime() const
{
    if (functions.empty())
        return 0.0;
    const TrajectoryFunction* const last = functions.back();
    // An open-ended last function adds no duration: if it began at 4, the answer is 4.
    return last->GetEndTime() != 0.0 ? last->GetEndTime() : last->GetBeginTime();
}

// Collision data ------------------------------------------------------------

void Trajectory::StoreCollisionData(double t, AbstractCollisionData* data)
{
    // The trajectory takes ownership of the data. Here t is already path time, unlike the keys
    // that ProcessCollision has to shift.
    if (!data)
        return;
    data->SetupCollisionData(*this);
    collisionData.emplace(t, data);
}

void Trajectory::ProcessStoredCollisionData()
{
    // Goes through the data in time order and passes each its stored time.
    for (auto& entry : collisionData)
        entry.second->ProcessCollisionData(entry.first, *this);
}

void Trajectory::DeleteStoredCollisionData()
{
    // Taken out first: a cleanup hook may store or delete data itself.
    std::multimap<double, AbstractCollisionData*> data;
    data.swap(collisionData);
    for (auto& entry : data) {
        // The cleanup needs both the object and its trajectory, so it comes right before the
        // delete.
        entry.second->CleanupCollisionData(*this);
        delete entry.second;
    }
}

double Trajectory::GetFirstCollisionDataTime(const std::string& dataName) const
{
    // The map is sorted by time, so the first match is the earliest; -1 means there is none.
    for (const auto& entry : collisionData)
        if (entry.second->GetName() == dataName)
            return entry.first;
    return -1.0;
}

double Trajectory::GetNextCollisionDataTime(const std::string& dataName) const
{
    // Strictly later than the clock: data at exactly the current time is passed over, so a caller
    // that moves the clock to the time found gets the following one next.
    for (const auto& entry : collisionData)
        if (entry.first > currentTime && entry.second->GetName() == dataName)
            return entry.first;
    return -1.0;
}

std::vector<Trajectory::PosAndDelay> Trajectory::GetCollisionPosAndDelayListFromRange(const SPM::V3d& first,
                                                                                      const SPM::V3d& last,
                                                                                      double range)
{
    // The list covers the stretch between the previous range and this one, counted back from the
    // clock. With the clock at 5, a last range of 0.5 and a range of 1 it runs from 3.5 to 4. The
    // max keeps both times from falling before the start.
    const double from = std::max(currentTime - (lastRange + range), 0.0);
    const double to = std::max(currentTime - range, 0.0);
    const int i = GetTrajectoryIndexInTime(from);
    const int j = GetTrajectoryIndexInTime(to);
    std::vector<PosAndDelay> list;
    list.push_back(PosAndDelay{first, 0.0});
    // Each function that ends within the stretch adds its end point. In the same example one
    // ending at 3.8 gets delay 0.3, between the caller's first point at 0 and its last at 0.5.
    for (int m = i; m < j; ++m) {
        const TrajectoryFunction* const g = GetTrajectoryByIndex(m);
        list.push_back(PosAndDelay{g->GetEndPosition(), g->GetEndTime() - from});
    }
    list.push_back(PosAndDelay{last, lastRange});
    lastRange = range;
    return list;
}

// Lua hooks -----------------------------------------------------------------

void Trajectory::CallLuaHook(const char* hook)
{
    // Hooks are optional, so a missing table or function is passed over without a log entry.
    if (!luaObject.IsTable())
        return;
    try {
        const LuaPlus::LuaObject function = luaObject.GetByName(hook);
        if (!function.IsFunction())
            return;
        const LuaPlus::LuaObject self = luaObject;
        ProtectedCall(
            function, 0,
            [&](lua_State* L) {
                self.Push(L);
                return 1;
            },
            [](lua_State*, int) {});
    } catch (const LuaPlus::LuaException& e) {
        // A script error is reported and goes no further, since hooks also run from the destructor
        // and in the middle of Create.
        LUA::ReportException(e);
    }
}

AbstractCollisionData* Trajectory::GetStopCollisionData(double time)
{
    if (!luaObject.IsTable())
        return nullptr;
    LuaPlus::LuaObject result;
    try {
        const LuaPlus::LuaObject function = luaObject.GetByName("GetStopCollisionData");
        // Unlike the hooks, this function is expected as soon as the trajectory has a table, so
        // its absence is logged.
        if (!function.IsFunction()) {
            SYS_LOG_ERROR(logger, "Trajectory", "No %s function found for trajectory %s", "GetStopCollisionData",
                          name.c_str());
            return nullptr;
        }
        LuaPlus::LuaState* const state = function.GetState();
        const LuaPlus::LuaObject self = luaObject;
        // Asks for one result. The last lambda wraps it in a LuaObject because its stack index is
        // known only there.
        ProtectedCall(
            function, 1,
            [&](lua_State* L) {
                self.Push(L);
                lua_pushnumber(L, time);
                return 2;
            },
            [&](lua_State* L, int first) { result = LuaPlus::LuaObject(state, L, first); });
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
        return nullptr;
    }
    // Nil, or another value that is not a table, means the stop has no data; that is not an error.
    if (!result.IsTable())
        return nullptr;
    // The new object passes to the caller; Create hands it to StoreCollisionData.
    auto* const data = new CollisionDataLua();
    try {
        data->SetLuaTable(result);
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
    return data;
}

void Trajectory::CallLuaProcessCollisionData(const std::string& luaFunction, double time,
                                             const LuaPlus::LuaObject& data) const
{
    if (!luaObject.IsTable())
        return;
    try {
        const LuaPlus::LuaObject function = luaObject.GetByName(luaFunction.c_str());
        if (!function.IsFunction()) {
            SYS_LOG_ERROR(logger, "Trajectory", "No %s function found for trajectory %s", luaFunction.c_str(),
                          name.c_str());
            return;
        }
        LuaPlus::LuaState* const state = function.GetState();
        const LuaPlus::LuaObject& self = luaObject;
        // The function gets the trajectory's table, the time and the data; it is called for no
        // results.
        ProtectedCall(
            function, 0,
            [&](lua_State* L) {
                self.Push(L);
                lua_pushnumber(L, time);
                PushInState(L, state, data);
                return 3;
            },
            [](lua_State*, int) {});
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

void Trajectory::CallLuaSetupOrCleanupCollisionData(const std::string& luaFunction,
                                                    const LuaPlus::LuaObject& data) const
{
    if (!luaObject.IsTable())
        return;
    try {
        const LuaPlus::LuaObject function = luaObject.GetByName(luaFunction.c_str());
        if (!function.IsFunction()) {
            SYS_LOG_ERROR(logger, "Trajectory", "No %s function found for trajectory %s", luaFunction.c_str(),
                          name.c_str());
            return;
        }
        LuaPlus::LuaState* const state = function.GetState();
        const LuaPlus::LuaObject& self = luaObject;
        // The same call without a time: the function gets the trajectory's table and the data
        // only.
        ProtectedCall(
            function, 0,
            [&](lua_State* L) {
                self.Push(L);
                PushInState(L, state, data);
                return 2;
            },
            [](lua_State*, int) {});
    } catch (const LuaPlus::LuaException& e) {
        LUA::ReportException(e);
    }
}

LuaPlus::LuaObject Trajectory::GetLuaObject(LuaPlus::LuaState* state)
{
    // The table is kept in luaObject, where the hooks look up their functions; until it exists no
    // hook is called.
    return GetOrMakeTable(luaObject, state, [this](LuaPlus::LuaObject& table) { RegisterLuaMethods(table); });
}

} // namespace GameTools::Trajectories
