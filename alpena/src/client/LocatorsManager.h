#pragma once

#include <cstdint>

#include "sys/Singleton.h"

namespace Alpena {

// The track's locators, shared by every skier of the race.
class LocatorsManager : public SYS::Singleton<LocatorsManager>
{
public:
    // Rebuilds the locators from the level's scripts.
    void Load();
    std::uint32_t GetCount() const { return count; }

private:
    friend class SYS::Singleton<LocatorsManager>;
    LocatorsManager();
    ~LocatorsManager() override;

    std::uint32_t count = 0;
};

} // namespace Alpena
