#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "meridel/src/ObjectWithLua.h"

namespace XML {
class Element;
}

namespace Meridel {

class Trajectory;

// Owns the named trajectories of the moving city cameras.
class TrajectoryManager : public ObjectWithLua
{
public:
    using ConstructionStep = std::function<bool(Trajectory&)>;

    TrajectoryManager() = default;
    ~TrajectoryManager() override;

    void BindToLua(LuaPlus::LuaObject& table) override;

    // One "trajectory" element of a camera description file; an unreadable
    // "Period" throws to the file's reader.
    bool CreateTrajectoryFromElement(const XML::Element& element);
    // A period of 0 or less keeps the trajectory's own. A name already taken
    // keeps the first trajectory.
    bool CreateTrajectory(const std::string& type, const std::string& name, const ConstructionStep& construct,
                          float period);
    // The configuration tables' entries; answers how many were created.
    int CreateTrajectoriesFromConfig(const LuaPlus::LuaObject& tables);

    Trajectory* GetTrajectory(const std::string& name) const;
    void DeleteAllTrajectories();
    std::size_t GetCount() const { return trajectories.size(); }

private:
    std::map<std::string, std::unique_ptr<Trajectory>> trajectories;
};

} // namespace Meridel
