#pragma once

#include <cstdint>
#include <map>

#include "common/GameRules.h"
#include "nfw/MatchRecords.h"

namespace Racqel {

// The first message of a match: the rules and the server's event
// dictionary version.
class StartLoading : public NFW::Common::StartLoadBase
{
public:
    StartLoading();
    ~StartLoading() override;

    // "dictionaryVersion" and the rules under "GameRules".
    void ToLua(LuaPlus::LuaObject& table) const override;

    const GameRules& GetRules() const { return rules; }
    GameRules& GetRules() { return rules; }
    std::uint32_t GetDictionaryVersion() const { return dictionaryVersion; }
    void SetDictionaryVersion(std::uint32_t value) { dictionaryVersion = value; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        rules.serialize(ar, version);
        ar & dictionaryVersion & aiList;
    }

private:
    GameRules rules;
    std::uint32_t dictionaryVersion = 0;
    std::map<std::uint32_t, std::uint32_t> aiList;
};

} // namespace Racqel
