/*
 * Defines the bodies of the location and zone requests and of their replies. Each record has one
 * serialize template for both reading and writing, so the order of its fields there is the wire
 * layout and both ends must agree on it. Only the position request depends on the version.
 */
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "library/dev/src/net/Serializer.h"

namespace LocationServiceMessages {

// Where is this avatar (the destination of a teleport)?
struct LocationGetMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId;
    }
    std::uint32_t avatarId = 0;
};

struct LocationGetResponseMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The zone comes before the instance id on the wire. Swapping them would break peers that
        // keep this order.
        ar & zone & instanceId;
    }
    std::uint16_t zone = 0;
    std::uint64_t instanceId = 0;
};

} // namespace LocationServiceMessages

namespace ZoneMessages {

// Which service id serves this zone instance?
struct GetInstanceServiceIdMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & instanceId;
    }
    std::uint64_t instanceId = 0;
};

struct GetInstanceServiceIdResponseMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & serviceId;
    }
    std::string serviceId;
};

// Older peers (below version 2) send no teleporting avatar.
struct GetAvatarPositionMessage
{
    // Below version 2 only the destination is on the wire.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        // Set anew on each pass and never sent itself, so a reused record does not keep an old
        // answer.
        teleportingAvatarIdAbsent = version < 2;
        // When reading an old record the id is set to 0, so a value left from earlier use cannot
        // pass for a received one. When writing, the sender's field is left alone.
        if (!teleportingAvatarIdAbsent)
            ar & teleportingAvatarId;
        else if (std::is_same<Archive, NET::Serializer::IArchive>::value)
            teleportingAvatarId = 0;
        ar & destinationAvatarId;
    }
    std::uint32_t teleportingAvatarId = 0;
    std::uint32_t destinationAvatarId = 0;
    bool teleportingAvatarIdAbsent = false;
};

struct GetAvatarPositionResponseMessage
{
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & positionX & positionY & positionZ & orientationX & orientationY & orientationZ;
    }
    float positionX = 0.0f;
    float positionY = 0.0f;
    float positionZ = 0.0f;
    float orientationX = 0.0f;
    float orientationY = 0.0f;
    float orientationZ = 0.0f;
};

} // namespace ZoneMessages

// Makes 2 the version that this record is normally written with, so the teleporting id is
// included.
NET_SERIALIZER_VERSION(ZoneMessages::GetAvatarPositionMessage, 2)
