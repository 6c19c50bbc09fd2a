/*
 * Defines the type numbers and the bodies exchanged between this client, the server and its peers.
 * A body holds plain fields with defaults, and one serialize template passes them to an archive,
 * so the order of the & chain is the wire layout for reading and writing alike. Types with the
 * same content share a body, as 50 with 51 and 56 with 188. OkConnectMessage is the one body that
 * looks at its version. Equality compares the same fields that are serialized.
 */
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/ClientInfo.h"

namespace P2P {

// The message types of the peer-to-peer protocol.
enum MessageType : std::uint8_t
{
    // These values are handed to the application layer as the message type, so renumbering one
    // breaks the exchange with servers and peers that use the old number.
    kP2pConnect = 48,
    kP2pDisconnect = 49,
    kRemoveDiffusionList = 50,
    kRemoveDiffusionListOnZoneLeave = 51,
    kAddClient = 52,
    kRemoveClient = 53,
    kOkConnect = 54,
    kAddDiffusionList = 55,
    kNewConnect = 56,
    kConnectAck = 188,
    kKeepAlive = 191,
    kDiffusionListState = 200,
};

// Bodies, each after its u32 version; written at version 0 unless noted.

struct P2pConnectMessage
{
    virtual ~P2pConnectMessage() = default;
    ClientInfo clientInfo;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clientInfo;
    }
    bool operator==(const P2pConnectMessage& o) const { return clientInfo == o.clientInfo; }
};

// Carries no fields: serialize touches nothing, any two bodies are equal, and the type number
// alone is the message.
struct P2pDisconnectMessage
{
    virtual ~P2pDisconnectMessage() = default;

    template <class Archive>
    void serialize(Archive&, const unsigned int)
    {
    }
    bool operator==(const P2pDisconnectMessage&) const { return true; }
};

// Types 50 and 51.
struct RemoveDiffusionListMessage
{
    virtual ~RemoveDiffusionListMessage() = default;
    std::string destination;
    std::uint32_t clientId = 0;
    std::uint32_t diffusionListId = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        // The destination comes first here, while RemoveClientMessage puts its id first, so the
        // field order cannot be carried over from one body to the other.
        ar & destination & clientId & diffusionListId;
    }
    bool operator==(const RemoveDiffusionListMessage& o) const
    {
        return destination == o.destination && clientId == o.clientId && diffusionListId == o.diffusionListId;
    }
};

// Only the factory builds it; what the string and the number mean is not
// known to this client.
struct AddClientMessage
{
    virtual ~AddClientMessage() = default;
    ClientInfo clientInfo;
    std::string text;
    std::uint32_t value = 0;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clientInfo & text & value;
    }
    bool operator==(const AddClientMessage& o) const
    {
        return clientInfo == o.clientInfo && text == o.text && value == o.value;
    }
};

struct RemoveClientMessage
{
    virtual ~RemoveClientMessage() = default;
    std::uint32_t clientId = 0;
    std::string destination;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clientId & destination;
    }
    bool operator==(const RemoveClientMessage& o) const
    {
        return clientId == o.clientId && destination == o.destination;
    }
};

// Written at version 1; a version-0 body has no destination.
struct OkConnectMessage
{
    virtual ~OkConnectMessage() = default;
    std::uint32_t clientId = 0;
    std::string destination;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int version)
    {
        ar & clientId;
        // A version-0 body ends after clientId, and reading a string there would run past its
        // data. The destination then keeps its empty default.
        if (version != 0)
            ar & destination;
    }
    bool operator==(const OkConnectMessage& o) const
    {
        return clientId == o.clientId && destination == o.destination;
    }
};

struct AddDiffusionListMessage
{
    virtual ~AddDiffusionListMessage() = default;
    std::uint32_t clientId = 0;
    // The order counts in the comparison: {1, 2} and {2, 1} are different messages.
    std::list<std::uint32_t> diffusionListIds;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clientId & diffusionListIds;
    }
    bool operator==(const AddDiffusionListMessage& o) const
    {
        return clientId == o.clientId && diffusionListIds == o.diffusionListIds;
    }
};

// Types 56 and 188.
struct NewConnectMessage
{
    virtual ~NewConnectMessage() = default;
    ClientInfo clientInfo;
    std::string destination;

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & clientInfo & destination;
    }
    bool operator==(const NewConnectMessage& o) const
    {
        return clientInfo == o.clientInfo && destination == o.destination;
    }
};

} // namespace P2P

// Makes serialize receive 1 for this body when writing; at version 0 the destination would be left
// out.
NET_SERIALIZER_VERSION(P2P::OkConnectMessage, 1)
