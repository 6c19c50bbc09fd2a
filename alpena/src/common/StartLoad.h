#pragma once

#include <cstdint>

#include "arbor/src/replay/ReplayableStartLoadBase.h"

namespace Alpena {

// The host's opening record of a ski race: the base record and the race's
// time-out, which the scripts count down.
class StartLoad : public GhostAndReplay::Client::ReplayableStartLoadBase
{
public:
    // Until a record is decoded.
    static constexpr std::int32_t kNoTimeOut = -5;

    StartLoad();
    ~StartLoad() override;

    // The base's keys, then Race.TimeoutInSecs.
    void ToLua(LuaPlus::LuaObject table) const override;
    void SerializeDerived(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void SerializeDerived(NET::Serializer::IArchive& ar, unsigned int version) override;

    std::int32_t raceTimeOutInSecs = kNoTimeOut;

protected:
    // The ghost's time-out replaces ours.
    void MergeSpecificData(const ReplayableStartLoadBase& ghost, bool clearFirst) override;
};

} // namespace Alpena
