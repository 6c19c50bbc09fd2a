#pragma once

#include <cstdint>
#include <string>

namespace boost {
namespace serialization {
class access;
} // namespace serialization
} // namespace boost

namespace GhostAndReplay {

// The descriptive part of a ghost, first in its file so that listings read it
// alone. Archive form: ghostandreplay/GhostSerialization.h.
class GhostHeader
{
public:
    static constexpr unsigned int kClassVersion = 3;

    GhostHeader() = default;
    virtual ~GhostHeader() = default;

    std::string sport;
    std::string ghostName;
    std::string author;
    // Free text from the script, never parsed.
    std::string recordDate;
    std::string gameMap;
    std::string gameType;
    std::uint32_t performanceInMs = 0;
    std::string additionalInfos;

private:
    friend class boost::serialization::access;
    template <class Archive>
    void serialize(Archive& archive, unsigned int version);
};

} // namespace GhostAndReplay
