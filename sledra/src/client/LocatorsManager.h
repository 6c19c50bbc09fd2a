#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaState;
}

namespace Sledra {

// A point of the track's centre line, in metres, with its place on the line.
struct Locator
{
    SPM::V3d position;
    std::int32_t index = 0;
};

// The track's locators, in index order, as the scripts describe the level.
class LocatorsManager : public SYS::Singleton<LocatorsManager>
{
public:
    ~LocatorsManager() override;

    // Empties the list, then asks the global "RetrieveTrackInfo"(level name)
    // and keeps each "locators" entry with an integer key and a table value
    // ("pos" in centimetres); others are skipped with a warning. A Lua error
    // leaves the list empty and goes on to the caller.
    void RetrieveTrackInfo(LuaPlus::LuaState* state, const std::string& levelName);

    std::size_t GetLocatorCount() const { return locators.size(); }
    const Locator& GetLocator(std::size_t i) const { return *locators[i]; }
    void Clear() { locators.clear(); }

private:
    friend class SYS::Singleton<LocatorsManager>;
    LocatorsManager();

    std::vector<std::unique_ptr<Locator>> locators;
};

} // namespace Sledra
