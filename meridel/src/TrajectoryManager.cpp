/*
 * Builds trajectories from XML elements or Lua tables and owns them by name. Both sources end in
 * CreateTrajectory, which makes an object of the requested type, lets the source's own step fill
 * it, and registers it only if that succeeds. A set looks up its parts here while it is being
 * filled, so they must be created before it. Lookups hand out plain pointers, which end with
 * DeleteAllTrajectories or the manager.
 */
#include "meridel/src/TrajectoryManager.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "meridel/src/MeridelLog.h"
#include "meridel/src/Trajectory.h"
#include "library/dev/src/xml/Document.h"

namespace Meridel {

namespace {

int LuaTrajectoriesGet(TrajectoryManager& self, lua_State* L)
{
    // The object sits at index 1 and the name at 2. The test also refuses numbers, which
    // lua_tostring would convert.
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    ObjectWithLua::Push(L, self.GetTrajectory(lua_tostring(L, 2)));
    return 1;
}

void LuaTrajectoriesResetAll(TrajectoryManager& self)
{
    self.DeleteAllTrajectories();
}

int LuaTrajectoriesCreateFromConfig(TrajectoryManager& self, LuaPlus::LuaObject tables)
{
    return self.CreateTrajectoriesFromConfig(tables);
}

std::unique_ptr<Trajectory> MakeTrajectory(const std::string& type, TrajectoryManager& manager)
{
    if (type == "static")
        return std::make_unique<TrajectoryStatic>();
    if (type == "arc")
        return std::make_unique<TrajectoryArc>();
    if (type == "straight")
        return std::make_unique<TrajectoryStraight>();
    if (type == "target")
        return std::make_unique<TrajectoryTarget>();
    if (type == "spline")
        return std::make_unique<TrajectorySpline>();
    // Only a set needs the manager, to find its parts by name.
    if (type == "set")
        return std::make_unique<TrajectoryComposite>(manager);
    return nullptr;
}

} // namespace

TrajectoryManager::~TrajectoryManager()
{
    DeleteAllTrajectories();
}

void TrajectoryManager::BindToLua(LuaPlus::LuaObject& table)
{
    ObjectWithLua::BindToLua(table);
    TrajectoryManager* const self = nullptr;
    table.RegisterObjectFunctor("GetTrajectory", self, &LuaTrajectoriesGet);
    table.RegisterObjectDirect("ResetAllTrajectories", self, &LuaTrajectoriesResetAll);
    table.RegisterObjectDirect("CreateTrajectoriesFromConfig", self, &LuaTrajectoriesCreateFromConfig);
}

bool TrajectoryManager::CreateTrajectoryFromElement(const XML::Element& element)
{
    std::string name;
    if (!element.GetAttribute("name", name)) {
        SYS_LOG_ERROR(Logger("TrajectoryManager"), "TrajectoryManager", "Found a trajectory with no name !");
        return false;
    }
    std::string type;
    if (!element.GetAttribute("type", type)) {
        SYS_LOG_ERROR(Logger("TrajectoryManager"), "TrajectoryManager", "Trajectory '%s' has no type !",
                      name.c_str());
        return false;
    }
    // Stays -1 when no Period is found. SetPeriod refuses that value, so the trajectory keeps its
    // default of 1.
    float period = -1.0f;
    if (const XML::Element* const parameters = element.FindChild("parameters")) {
        for (const XML::Element* param = parameters->FindChild("param"); param;
             param = param->FindNextSibling("param")) {
            std::string paramName;
            std::string value;
            if (param->GetAttribute("name", paramName) && paramName == "Period" &&
                param->GetAttribute("value", value)) {
                // A period too large for a float drops the trajectory before it is made, and text
                // that is no number throws out of this method.
                if (!Trajectory::ReadNumber(value, "Period", period))
                    return false;
                break;
            }
        }
    }
    return CreateTrajectory(
        type, name, [&element](Trajectory& trajectory) { return trajectory.ConstructFromElement(element); }, period);
}

bool TrajectoryManager::CreateTrajectory(const std::string& type, const std::string& name,
                                         const ConstructionStep& construct, float period)
{
    std::unique_ptr<Trajectory> trajectory = MakeTrajectory(type, *this);
    if (!trajectory) {
        SYS_LOG_ERROR(Logger("TrajectoryManager"), "TrajectoryManager",
                      "Couldn't create trajectory '%s': type '%s' unknown", name.c_str(), type.c_str());
        return false;
    }
    if (!construct(*trajectory))
        return false;
    // Runs after the construction step, so a period from XML takes effect, while the -1 passed for
    // Lua tables leaves the one read from the table.
    trajectory->SetPeriod(period);
    // An existing name is not replaced: the new trajectory is destroyed and false returned, so
    // pointers that sets hold to the first stay valid.
    return trajectories.emplace(name, std::move(trajectory)).second;
}

int TrajectoryManager::CreateTrajectoriesFromConfig(const LuaPlus::LuaObject& tables)
{
    if (!tables.IsTable())
        return 0;
    int count = 0;
    lua_State* const L = tables.GetCState();
    tables.Push();
    lua_pushnil(L);
    // Values are collected first and trajectories built once the stack is back at its old height,
    // so construction cannot disturb the traversal.
    std::vector<LuaPlus::LuaObject> entries;
    while (lua_next(L, -2) != 0) {
        entries.emplace_back(tables.GetState(), -1);
        // Pops the value but leaves the key, which lua_next needs to go on. The final call removes
        // the key itself, leaving just the table to pop.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    for (const LuaPlus::LuaObject& entry : entries) {
        if (!entry.IsTable())
            continue;
        const std::string name = LUA::GetStringField(entry, "name", "");
        const std::string type = LUA::GetStringField(entry, "class", "");
        // A failed entry is left out of the count and does not stop the ones after it.
        if (CreateTrajectory(
                type, name, [&entry](Trajectory& trajectory) { return trajectory.ConstructFromConfig(entry); }, -1.0f))
            ++count;
    }
    return count;
}

Trajectory* TrajectoryManager::GetTrajectory(const std::string& name) const
{
    const auto found = trajectories.find(name);
    return found == trajectories.end() ? nullptr : found->second.get();
}

void TrajectoryManager::DeleteAllTrajectories()
{
    // Sets point at other entries, but their destruction does not touch the parts, so the order of
    // clearing does not matter.
    trajectories.clear();
}

} // namespace Meridel
