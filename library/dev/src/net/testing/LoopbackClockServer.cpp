/*
 * Answers clock-sync requests over UDP for tests. The constructor binds the socket and notes its
 * address before it starts the thread, which runs Serve until the destructor sets stop. Serve
 * unpacks a datagram with the default protocol, stamps both server times from GetTime and sends
 * the framed body back to its sender. The stop flag and the request count are atomic because both
 * threads use them.
 */
#include "library/dev/src/net/testing/LoopbackClockServer.h"

#include <string>

#include "library/dev/src/net/ClockSource.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Protocol.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/Synchronizer.h"

namespace NETTEST {

std::uint64_t LoopbackClockServer::GetTime()
{
    return NET::GetTime() + kAheadMs;
}

LoopbackClockServer::LoopbackClockServer(bool answer)
    : answering(answer)
{
    NET::Initialize();
    socket.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"));
    socket.get_local_addr(address);
    // Started in the body because stop and requests are declared after thread and would not yet be
    // initialised in its initialiser.
    thread = std::thread([this] { Serve(); });
}

LoopbackClockServer::~LoopbackClockServer()
{
    stop = true;
    // Serve sees the flag after at most one 20 ms wait; the socket closes only once nothing
    // receives on it.
    thread.join();
    socket.close();
}

void LoopbackClockServer::Serve()
{
    NET::Protocol& protocol = *NET::ProtocolRepository::GetInstance()->GetDefaultProtocol();
    char buffer[2048];
    while (!stop) {
        ACE_INET_Addr sender;
        const ACE_Time_Value wait(0, 20000);
        const ssize_t size = socket.recv(buffer, sizeof buffer, sender, 0, &wait);
        if (size <= 0)
            continue;
        // Counted before any check, so malformed and deliberately unanswered datagrams count too.
        ++requests;
        NET::Message request;
        if (!answering || protocol.ReadPacket(buffer, static_cast<unsigned int>(size), request) <= 0)
            continue;
        const auto& messages = request.GetApplicationLayer().GetMessages();
        if (messages.empty() || messages[0].first != 38 || messages[0].second.GetSize() != 40)
            continue;
        NET::ClockSyncMessage body;
        NET::ClockSyncMessage::Read(messages[0].second.GetBytes(), 40, body);
        body.serverReceiveTime = GetTime();
        body.serverSendTime = GetTime();
        NET::Data bytes = NET::Data::Allocate(40);
        body.Write(bytes.GetWritableBytes());
        NET::Message answerPacket;
        answerPacket.GetSessionLayer().SetServiceCode("CLK");
        answerPacket.GetApplicationLayer().AddMessage(38, bytes);
        std::string framed(protocol.GetPacketSize(answerPacket), '\0');
        protocol.WritePacket(answerPacket, &framed[0], static_cast<unsigned int>(framed.size()));
        socket.send(framed.data(), framed.size(), sender);
    }
}

} // namespace NETTEST
