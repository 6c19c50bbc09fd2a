#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaState;
}

namespace Alpena {

class AlpenaLuaAccessor;

// A point of the course with its orientation; the position is in level units.
struct Locator
{
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    std::uint32_t branch = 0;
    std::uint32_t index = 0;
};

// A run of locators: branch 0 is the main course, the others leave it after
// joinFrom and come back at joinTo (0: never).
struct LocatorBranch
{
    std::uint32_t joinFrom = 0;
    std::uint32_t joinTo = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The track's locators, shared by every skier of the race. Every lookup by
// index clamps to the last element.
class LocatorsManager : public SYS::Singleton<LocatorsManager>
{
public:
    static constexpr std::uint32_t kNoNearest = 777777;

    // Rebuilds the lists through "Alpena".Locators:GetLocatorBranches(); the
    // zone size comes from the design parameters.
    void Load(LuaPlus::LuaState* state, const AlpenaLuaAccessor& design);
    // Rebuilds from branches of positions (tests and tools); joins as Load.
    void Build(const std::vector<std::vector<SPM::Mtx4x3>>& branches, std::int32_t branchingZoneSize);
    void Clear();

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(locators.size()); }
    std::uint32_t GetBranchCount() const { return static_cast<std::uint32_t>(branches.size()); }
    const Locator& GetLocator(std::uint32_t index) const;
    const LocatorBranch& GetBranch(std::uint32_t index) const;
    std::uint32_t GetBranchingZoneSize() const { return branchingZoneSize; }

    std::uint32_t Nearest(std::uint32_t index) const;
    std::uint32_t Next(std::uint32_t index) const;
    std::uint32_t Farther(std::uint32_t index, std::uint32_t n) const;
    bool IsFinish(std::uint32_t index) const;
    bool IsBranchingPoint(std::uint32_t index) const;
    // Whether position lies beyond locator o as seen from locator a.
    bool Passed(std::uint32_t a, std::uint32_t o, const SPM::V3d& position) const;
    // The new current locator of a skier at position whose current one is a.
    std::uint32_t Progress(std::uint32_t a, const SPM::V3d& position) const;

private:
    friend class SYS::Singleton<LocatorsManager>;
    LocatorsManager();
    ~LocatorsManager() override;

    void AppendBranch(const std::vector<SPM::Mtx4x3>& matrices);
    void ComputeJoins();
    std::uint32_t LastOfBranch(const LocatorBranch& branch) const;

    std::vector<Locator> locators;
    std::vector<LocatorBranch> branches;
    std::uint32_t branchingZoneSize = 0;
};

} // namespace Alpena
