#pragma once

#include <cstdint>
#include <vector>

namespace LuaPlus {
class LuaObject;
class LuaState;
} // namespace LuaPlus

namespace Meridel {

// The saved mission progress of one avatar, handed between the session and
// the scripts.
class MissionManagerSerializer
{
public:
    MissionManagerSerializer() = default;
    virtual ~MissionManagerSerializer();

    void Reset();
    // Numbers only, truncated toward zero; anything else is skipped.
    void ReadFromLua(const LuaPlus::LuaObject& table, uint32_t owner);
    // Empty unless the data belongs to that owner.
    LuaPlus::LuaObject WriteToLua(LuaPlus::LuaState* state, uint32_t owner) const;
    bool HasData(uint32_t owner) const { return loaded && owner == this->owner; }

    const std::vector<int32_t>& GetMissionsInProgress() const { return missionsInProgress; }
    const std::vector<int32_t>& GetObjectivesValidated() const { return objectivesValidated; }
    const std::vector<int32_t>& GetMissionsValidated() const { return missionsValidated; }

private:
    std::vector<int32_t> missionsInProgress;
    std::vector<int32_t> objectivesValidated;
    std::vector<int32_t> missionsValidated;
    bool loaded = false;
    uint32_t owner = 0;
};

} // namespace Meridel
