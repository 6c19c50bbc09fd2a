/*
 * Turns a block of bytes into one message, hands it to the handler for its type and reports
 * whether a peer's body made the client link or send to a stream it did not know before. Each call
 * builds its own client with subscriptions, a peer and a broadcast server. The known streams and
 * links are recorded after that set-up, then the handler runs, and the outcome is compared with
 * the record.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "library/dev/src/net/Data.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/P2pClient.h"
#include "library/dev/src/p2p/P2pMessages.h"
#include "library/dev/src/p2p/ServerInfo.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"

namespace P2PTEST {

// First byte: the handler (its value modulo 7) and whether the body comes
// from the main stream or a peer stream (value / 7, odd: peer); the rest is
// the body. False when a peer's body made the client reach somewhere new.
inline bool InjectIntoHandlers(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kTypes[] = {50, 53, 54, 56, 188, 191, 200};
    const std::uint32_t kMain = 3;
    const std::uint32_t kPeer = 20;
    if (size < 1)
        return true;
    // Byte 12, for example, gives 12 % 7 = 5, so type 191, and 12 / 7 = 1 is odd, so it comes from
    // the peer.
    const std::uint8_t type = kTypes[data[0] % 7];
    const bool fromPeer = (data[0] / 7) % 2 == 1;
    const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);

    // Broadcast servers named by the main stream are reached for real: keep
    // them on loopback.
    if (type == P2P::kDiffusionListState && !fromPeer) {
        P2P::DiffusionListState state;
        try {
            // A body that does not decode is no reason to skip the input: the exception is
            // swallowed and the handler still gets the bytes.
            NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(body.size()), body.data()), state);
            if (state.GetBroadcastServer().serverStreamId != 0 && state.GetBroadcastServer().ipAddress != 0x7f000001)
                return true;
        } catch (const NET::Serializer::Exception&) {
        }
    }

    NET::Initialize();
    RecordingServerInterface connection;
    P2P::P2pClient client(&connection, kMain, 0, 20000);
    client.Subscribe("ABC", 7);
    client.Subscribe("ABC", 8);
    client.Subscribe("XYZ", 9);
    P2P::ServerInfo* const server = client.GetServerByDestination("ABC");
    server->SetMyClientId(12);
    client.AddClient("ABC", kPeer, P2P::ClientInfo(5, 0x0a000001, 4000, 6, {7, 8}, 9));
    client.Broadcast(Received('A', "held"));
    P2P::BroadcastServerId bs;
    bs.serverStreamId = 77;
    bs.ipAddress = 0x7f000001;
    bs.port = 4100;
    client.AssignBroadcastServerToDiffusionList("ABC", 7, bs);
    client.Broadcast(Received('B', "held for the broadcast server"));

    // Taken only now because the set-up itself may open links and send messages; those must not
    // count against the body under test.
    std::set<std::uint32_t> known{kMain, kPeer, client.GetStreamIdBS()};
    std::map<P2P::ServerInfo*, std::map<std::uint32_t, std::uint32_t>> links;
    for (P2P::ServerInfo* one : client.GetServers()) {
        links[one] = one->GetBsStreamByDiffList();
        for (const auto& link : one->GetBsStreamByDiffList())
            known.insert(link.second);
    }
    const std::uint32_t tcpLink = client.GetStreamIdBS();
    const std::size_t sentBefore = connection.sent.size();

    connection.GetMessageHandler(type)->HandleMessage(fromPeer ? kPeer : kMain, Received(type, body));

    // The main stream may direct the client to new streams, so for its bodies the handler just has
    // to return.
    if (!fromPeer)
        return true;
    if (client.GetStreamIdBS() != tcpLink)
        return false;
    for (P2P::ServerInfo* one : client.GetServers()) {
        const auto before = links.find(one);
        for (const auto& link : one->GetBsStreamByDiffList()) {
            // Removed links are accepted; a new one, or one moved to another stream, is not. The
            // order of the tests matters, as before must be valid and hold the key when at is
            // called.
            if (before == links.end() || before->second.count(link.first) == 0
                || before->second.at(link.first) != link.second)
                return false;
        }
    }
    for (std::size_t i = sentBefore; i < connection.sent.size(); ++i) {
        if (known.count(connection.sent[i].first) == 0)
            return false;
    }
    return true;
}

} // namespace P2PTEST
