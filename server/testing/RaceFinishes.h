#pragma once
// The race results as the race clients write them, for the tests and the
// fuzz seeds of the host's result reader.
#include <cstdint>

namespace BriskServer {

// A ski racer's result: the avatar, the time, the gates passed and the
// scripts' extra value.
struct SkiFinish
{
    std::uint32_t avatarId = 0;
    double timeInSecs = 0.0;
    std::uint32_t nbGatesPassed = 0;
    std::uint32_t finishExtra = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & timeInSecs & nbGatesPassed & finishExtra;
    }
};

// A bobsleigh run's result: the avatar, the time and the pilot.
struct SledFinish
{
    std::uint32_t avatarId = 0;
    double endTime = 0.0;
    std::uint32_t pilotId = 0;
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & endTime & pilotId;
    }
};

} // namespace BriskServer
