/*
 * Turns the script's description of a level into a sorted list of points in metres. One call
 * replaces the whole list, and readers then reach the points by position in it, not by their
 * script key.
 */
#include "sledra/src/client/LocatorsManager.h"

#include <algorithm>
#include <cmath>

#include "sledra/src/common/SledraLog.h"
#include "platform/luaplus/LuaFunction.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace Sledra {

LocatorsManager::LocatorsManager() = default;
LocatorsManager::~LocatorsManager() = default;

void LocatorsManager::RetrieveTrackInfo(LuaPlus::LuaState* state, const std::string& levelName)
{
    // Cleared before any check, so every early return leaves an empty list and not the previous
    // track's points.
    locators.clear();
    if (!state)
        return;
    const LuaPlus::LuaFunction<LuaPlus::LuaObject> retrieve(state, "RetrieveTrackInfo");
    const LuaPlus::LuaObject info = retrieve(levelName.c_str());
    if (!info.IsTable())
        return;
    const LuaPlus::LuaObject list = info.GetByName("locators");
    if (!list.IsTable())
        return;
    for (LuaPlus::LuaTableIterator it(list); it; it.Next()) {
        const LuaPlus::LuaObject& key = it.GetKey();
        const LuaPlus::LuaObject& value = it.GetValue();
        // NAN stands for a non-numeric key and fails the floor test below, as 2.5 does; an
        // infinity passes that test and is caught by the range check, which also keeps the cast to
        // int32 defined.
        const double k = key.IsNumber() ? key.GetNumber() : NAN;
        // The physics indexes the list: a hole must not become a locator at
        // the origin.
        if (!(std::floor(k) == k) || std::fabs(k) > 2147483647.0 || !value.IsTable()) {
            SYS_LOG_WARN(GetLogger(), "LocatorsManager", "Track locator entry skipped: not an integer key with a table");
            continue;
        }
        auto locator = std::make_unique<Locator>();
        locator->index = static_cast<std::int32_t>(k);
        const LuaPlus::LuaObject pos = value.GetByName("pos");
        if (pos.IsTable()) {
            for (int i = 0; i < 3; ++i) {
                const LuaPlus::LuaObject c = pos.GetByIndex(i + 1);
                // 250 becomes 2.5; a coordinate that is not a number becomes 0.
                locator->position[i] = c.IsNumber() ? static_cast<float>(c.GetNumber() / 100.0) : 0.0f;
            }
        }
        locators.push_back(std::move(locator));
    }
    // Lua gives table entries in no set order. Keys 7, 1, 3 end up at positions 0, 1, 2 with
    // indices 1, 3, 7.
    std::stable_sort(locators.begin(), locators.end(),
                     [](const std::unique_ptr<Locator>& a, const std::unique_ptr<Locator>& b) { return a->index < b->index; });
}

} // namespace Sledra
