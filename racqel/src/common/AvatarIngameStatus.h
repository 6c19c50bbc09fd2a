#pragma once

#include <cstdint>

#include "library/dev/src/spm/V3d.h"

namespace LuaPlus {
class LuaObject;
}

namespace Racqel {

// Where one avatar on court stands, what it is doing, and whether the
// computer plays it in place of its player.
class AvatarIngameStatus
{
public:
    enum State : std::int32_t
    {
        kNone = 0,
        kService = 1,
        kReception = 2,
        kExchange = 3,
    };

    AvatarIngameStatus();
    virtual ~AvatarIngameStatus();
    AvatarIngameStatus(const AvatarIngameStatus&) = default;
    AvatarIngameStatus& operator=(const AvatarIngameStatus&) = default;

    // "pos", "state" as its text ("none" for a value it does not name) and
    // "isReplacedByAi".
    virtual void ToLua(LuaPlus::LuaObject& table) const;

    const SPM::V3d& GetPos() const { return pos; }
    void SetPos(const SPM::V3d& value) { pos = value; }
    std::int32_t GetState() const { return state; }
    void SetState(std::int32_t value) { state = value; }
    bool IsReplacedByAi() const { return isReplacedByAi; }
    void SetReplacedByAi(bool value) { isReplacedByAi = value; }

    bool operator==(const AvatarIngameStatus& other) const;

    // The record after its avatar id, which the map's form writes first.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & pos.x & pos.y & pos.z & state & isReplacedByAi;
    }

private:
    SPM::V3d pos;
    std::int32_t state = kNone;
    bool isReplacedByAi = false;
};

} // namespace Racqel
