/*
 * Keeps the course as one flat list of locators cut into branches and follows skiers along it.
 * Load reads the branches from the scripts and Build takes them ready-made; both clear the lists,
 * append the branches in order and only then compute the joins, which are found by distance
 * between locators already in place. Farther walks by index and crosses from a side branch to the
 * main course at its join; Progress combines it with Passed to move a skier on and to choose a
 * branch.
 */
#include "alpena/src/client/LocatorsManager.h"

#include <algorithm>

#include "alpena/src/client/AlpenaLuaAccessor.h"
#include "alpena/src/common/AlpenaLog.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace Alpena {

LocatorsManager::LocatorsManager() = default;
LocatorsManager::~LocatorsManager() = default;

void LocatorsManager::Clear()
{
    locators.clear();
    branches.clear();
}

void LocatorsManager::Load(LuaPlus::LuaState* state, const AlpenaLuaAccessor& design)
{
    Clear();
    // Set before the checks below, so that the zone size is taken over even when no locators can
    // be loaded; a negative one counts as 0.
    branchingZoneSize = static_cast<std::uint32_t>(std::max(design.branchingZoneSize, 0));
    if (!state)
        return;
    const LuaPlus::LuaObject alpena = state->GetGlobals().GetByName("Alpena");
    if (!alpena.IsTable())
        return;
    const LuaPlus::LuaObject table = alpena.GetByName("Locators");
    if (!table.IsTable())
        return;
    const LuaPlus::LuaFunction<LuaPlus::LuaObject> getBranches(table.GetByName("GetLocatorBranches"));
    const LuaPlus::LuaObject list = getBranches(table);
    if (!list.IsTable())
        return;
    // Script lists count from 1 and end at the first nil. A branch that is not a table is still
    // appended, empty, so that later branches keep their numbers.
    for (int b = 1;; ++b) {
        const LuaPlus::LuaObject branch = list.GetByIndex(b);
        if (branch.IsNil())
            break;
        std::vector<SPM::Mtx4x3> matrices;
        for (int i = 1; branch.IsTable(); ++i) {
            const LuaPlus::LuaObject locator = branch.GetByIndex(i);
            if (locator.IsNil())
                break;
            const LuaPlus::LuaObject method = locator.IsTable() ? locator.GetByName("GetPhysicMatrix") : LuaPlus::LuaObject();
            if (!method.IsFunction()) {
                SYS_LOG_WARN(GetLogger(), "LocatorsManager", "Locator %d of branch %d has no GetPhysicMatrix: skipped", i, b);
                continue;
            }
            const LuaPlus::LuaFunction<LuaPlus::LuaObject> getMatrix(method);
            const LuaPlus::LuaObject matrix = getMatrix(locator);
            if (!matrix.IsTable()) {
                SYS_LOG_WARN(GetLogger(), "LocatorsManager", "Locator %d of branch %d gave no matrix: skipped", i, b);
                continue;
            }
            matrices.push_back(LUA::GetMtx4x3(matrix));
        }
        AppendBranch(matrices);
    }
    ComputeJoins();
}

void LocatorsManager::Build(const std::vector<std::vector<SPM::Mtx4x3>>& list, std::int32_t zoneSize)
{
    Clear();
    branchingZoneSize = static_cast<std::uint32_t>(std::max(zoneSize, 0));
    for (const auto& matrices : list)
        AppendBranch(matrices);
    ComputeJoins();
}

void LocatorsManager::AppendBranch(const std::vector<SPM::Mtx4x3>& matrices)
{
    LocatorBranch branch;
    // Read before the loop adds anything: after a branch of 10 locators, one of 4 gets first = 10
    // and the indices 10 to 13.
    branch.first = GetCount();
    branch.count = static_cast<std::uint32_t>(matrices.size());
    for (const SPM::Mtx4x3& matrix : matrices) {
        Locator locator;
        locator.matrix = matrix;
        locator.branch = GetBranchCount();
        locator.index = GetCount();
        locators.push_back(locator);
    }
    branches.push_back(branch);
}

void LocatorsManager::ComputeJoins()
{
    if (branches.size() < 2)
        return;
    for (std::size_t b = 1; b < branches.size(); ++b) {
        LocatorBranch& branch = branches[b];
        // A branch whose locators were all skipped has nothing to join.
        if (branch.count == 0)
            continue;
        // Nearest searches branch 0 here. If it finds 5 for the first locator and 12 for the last,
        // the branch leaves after 4 and comes back at 13.
        branch.joinFrom = Nearest(branch.first) - 1;
        branch.joinTo = Nearest(LastOfBranch(branch)) + 1;
    }
}

const Locator& LocatorsManager::GetLocator(std::uint32_t index) const
{
    // An empty track reads as one locator at the origin.
    static const Locator none;
    // The empty case is tested first because size() - 1 would wrap round.
    return locators.empty() ? none : locators[std::min<std::size_t>(index, locators.size() - 1)];
}

const LocatorBranch& LocatorsManager::GetBranch(std::uint32_t index) const
{
    static const LocatorBranch none;
    return branches.empty() ? none : branches[std::min<std::size_t>(index, branches.size() - 1)];
}

std::uint32_t LocatorsManager::LastOfBranch(const LocatorBranch& branch) const
{
    return branch.count == 0 ? branch.first : branch.first + branch.count - 1;
}

std::uint32_t LocatorsManager::Nearest(std::uint32_t index) const
{
    if (branches.empty() || locators.empty())
        return kNoNearest;
    const Locator& from = GetLocator(index);
    std::size_t search = 0;
    // Picks the first branch that is not the locator's own: branch 0 for a locator of a side
    // branch, branch 1 for one of the main course.
    while (search < branches.size() && search == from.branch)
        ++search;
    if (search == branches.size() || branches[search].count == 0)
        return kNoNearest;
    const LocatorBranch& branch = branches[search];
    std::uint32_t best = branch.first;
    float bestDistance = (locators[best].matrix.pos - from.matrix.pos).GetSquaredLength();
    for (std::uint32_t i = branch.first + 1; i < branch.first + branch.count; ++i) {
        const float d = (locators[i].matrix.pos - from.matrix.pos).GetSquaredLength();
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::uint32_t LocatorsManager::Next(std::uint32_t index) const
{
    return Farther(index, 1);
}

std::uint32_t LocatorsManager::Farther(std::uint32_t index, std::uint32_t n) const
{
    if (locators.empty())
        return 0;
    const LocatorBranch& branch = GetBranch(GetLocator(index).branch);
    const std::uint32_t last = LastOfBranch(branch);
    // 64 bits keep the sum from wrapping for a large n.
    const std::uint64_t target = std::uint64_t{index} + n;
    if (target <= last)
        return static_cast<std::uint32_t>(target);
    // joinTo itself counts as the first step past the last locator: in a branch of 10 to 13 that
    // joins at 6, index 12 and n = 3 give target 15 and so locator 7.
    if (branch.joinTo != 0)
        return static_cast<std::uint32_t>(branch.joinTo + (target - last - 1));
    return last;
}

bool LocatorsManager::IsFinish(std::uint32_t index) const
{
    return !branches.empty() && index == LastOfBranch(branches.front());
}

bool LocatorsManager::IsBranchingPoint(std::uint32_t index) const
{
    if (branches.size() < 2)
        return false;
    // Branch 0 and empty branches keep joinFrom at 0 and would otherwise make locator 0 a
    // branching point.
    return std::any_of(branches.begin() + 1, branches.end(),
                       [index](const LocatorBranch& b) { return b.count != 0 && b.joinFrom == index; });
}

bool LocatorsManager::Passed(std::uint32_t a, std::uint32_t o, const SPM::V3d& position) const
{
    const SPM::V3d& pa = GetLocator(a).matrix.pos;
    const SPM::V3d& po = GetLocator(o).matrix.pos;
    // Negative beyond the plane through o that faces a: with a at 0 and o at 10, position 12 gives
    // -10 * 2 = -20 and position 8 gives 20. On the plane, or when both locators coincide, the
    // product is 0 and nothing counts as passed.
    return SPM::V3d::Dot(pa - po, position - po) < 0.0f;
}

std::uint32_t LocatorsManager::Progress(std::uint32_t a, const SPM::V3d& position) const
{
    if (locators.empty() || IsFinish(a))
        return a;
    if (!IsBranchingPoint(a)) {
        const std::uint32_t n = Next(a);
        return Passed(a, n, position) ? n : a;
    }
    const std::uint32_t own = GetLocator(a).branch;
    bool anyPassed = false;
    bool haveKept = false;
    std::uint32_t kept = a;
    float keptDistance = 0.0f;
    for (std::uint32_t b = 0; b < branches.size(); ++b) {
        const LocatorBranch& branch = branches[b];
        const bool candidate = b == own || (b != 0 && branch.count != 0 && branch.joinFrom == a);
        if (!candidate)
            continue;
        const std::uint32_t f = b == own ? a : branch.first;
        // Candidates are compared at the points one zone size ahead. With zone size 3 at locator
        // 4, the main course offers 7 and a branch of 10 to 13 offers 13.
        const std::uint32_t o = Farther(f, branchingZoneSize);
        anyPassed = Passed(a, o, position) || anyPassed;
        const float d = (GetLocator(o).matrix.pos - position).GetSquaredLength();
        if (!haveKept || d < keptDistance) {
            haveKept = true;
            kept = o;
            keptDistance = d;
        }
    }
    // One passed point is enough to leave a, but the skier gets the nearest candidate, which may
    // be another than the one passed.
    return anyPassed ? kept : a;
}

} // namespace Alpena
