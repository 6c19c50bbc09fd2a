#pragma once

#include <cstdint>
#include <map>

#include "racqel/src/common/GameRules.h"
#include "library/dev/src/nfw/MatchRecords.h"

namespace Racqel {

// The first message of a match: the rules and the server's event
// dictionary version, as the tennis part of the start-load record.
class StartLoading : public NFW::Common::StartLoadBase
{
public:
    StartLoading();
    ~StartLoading() override;

    // The base's keys, "dictionaryVersion" and, when not empty, "aiList"
    // (key to value); the rules reach the scripts
    // through the match, whose record outlives this one.
    void ToLua(LuaPlus::LuaObject table) const override;
    void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    const GameRules& GetRules() const { return rules; }
    GameRules& GetRules() { return rules; }
    std::uint32_t GetDictionaryVersion() const { return dictionaryVersion; }
    void SetDictionaryVersion(std::uint32_t value) { dictionaryVersion = value; }
    const std::map<std::uint32_t, std::uint32_t>& GetAIList() const { return aiList; }
    std::map<std::uint32_t, std::uint32_t>& GetAIList() { return aiList; }

private:
    GameRules rules;
    std::uint32_t dictionaryVersion = 0;
    std::map<std::uint32_t, std::uint32_t> aiList;
};

} // namespace Racqel
