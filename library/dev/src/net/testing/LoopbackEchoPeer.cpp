/*
 * Plays the far end of a TCP connection for tests. The constructor listens first and then starts a
 * worker that runs Serve, which accepts one connection and receives until the stream ends or a
 * stop is asked. The owner's thread follows progress through atomics, and the address is fixed
 * before the worker starts.
 */
#include "library/dev/src/net/testing/LoopbackEchoPeer.h"

#include <cerrno>

#include <ace/Time_Value.h>

#include "library/dev/src/sys/Thread.h"

namespace NETTEST {

class LoopbackEchoPeer::Worker : public SYS::Thread
{
public:
    explicit Worker(LoopbackEchoPeer& peer_)
        : SYS::Thread("Echo peer")
        , peer(peer_)
    {
    }

protected:
    void MainLoop() override { peer.Serve(); }

private:
    LoopbackEchoPeer& peer;
};

LoopbackEchoPeer::LoopbackEchoPeer(bool echo_)
    : echo(echo_)
{
    acceptor.open(ACE_INET_Addr(static_cast<u_short>(0), "127.0.0.1"), 1);
    ACE_INET_Addr bound;
    acceptor.get_local_addr(bound);
    address.set(bound.get_port_number(), "127.0.0.1");
    worker = std::make_unique<Worker>(*this);
    worker->Start();
}

LoopbackEchoPeer::~LoopbackEchoPeer()
{
    Stop();
}

// May run twice, by hand and from the destructor; the null worker then skips the join. Joining
// precedes the closes because Serve uses both sockets.
void LoopbackEchoPeer::Stop()
{
    stopping = true;
    if (worker) {
        worker->Join();
        worker.reset();
    }
    stream.close();
    acceptor.close();
}

void LoopbackEchoPeer::Serve()
{
    // Short waits: the stop flag is looked at between them.
    const ACE_Time_Value step(0, 20000);
    while (!stopping) {
        // The wait goes in by non-const pointer, so each round gets a fresh copy.
        ACE_Time_Value wait = step;
        if (acceptor.accept(stream, nullptr, &wait) == 0)
            break;
    }
    if (stopping)
        return;
    connected = true;
    char buffer[65536];
    while (!stopping) {
        ACE_Time_Value wait = step;
        const ssize_t got = stream.recv(buffer, sizeof buffer, &wait);
        // The collector's stop signals interrupt the wait: nothing ended.
        if (got == -1 && (errno == ETIME || errno == EINTR))
            continue;
        if (got <= 0)
            break;
        received += static_cast<std::uint64_t>(got);
        if (echo && stream.send_n(buffer, static_cast<size_t>(got)) != got)
            break;
    }
    // A requested stop or a failed echo also leads here, but a stop before any connection does
    // not.
    disconnected = true;
}

} // namespace NETTEST
