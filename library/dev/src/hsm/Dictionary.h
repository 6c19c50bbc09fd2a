#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/sys/Singleton.h"

namespace HSM {

// Process-wide two-way table between names and small numbers (from 1), so that
// match messages can carry event, agent and parameter names as numbers. Both
// sides of a match must add the names in the same order.
class Dictionary : public SYS::Singleton<Dictionary>
{
public:
    ~Dictionary() override;

    // A name already present keeps its index.
    void AddName(const std::string& name);
    // 0 when unknown: 0 never names anything.
    uint32_t GetIndex(const std::string& name) const;
    // The empty string for an unknown index.
    const std::string& GetName(uint32_t index) const;

    void Clear();
    void SetVersion(uint32_t newVersion) { version = newVersion; }
    uint32_t GetVersion() const { return version; }

    void AddVectorNames(const std::string& name);
    void AddBooleanName(const std::string& name);

private:
    friend class SYS::Singleton<Dictionary>;
    Dictionary() = default;

    uint32_t version = 0;
    std::map<std::string, uint32_t> nameToIndex;
    std::map<uint32_t, std::string> indexToName;
};

} // namespace HSM
