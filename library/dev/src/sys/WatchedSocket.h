#pragma once

// POCO sockets whose transfer a SYS::TransferWatch bounds. Header only: the
// system layer does not link POCO; its users do.
#include <memory>
#include <string>
#include <utility>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/SecureStreamSocketImpl.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>

#include "library/dev/src/sys/CloseOnExec.h"
#include "library/dev/src/sys/TransferWatch.h"

namespace SYS {

// Hands its descriptor to the watch from its creation to its close, marked
// close-on-exec at once; counts what it receives when it carries the data
// itself (not under TLS, whose library reads the descriptor directly).
class WatchedSocketImpl : public Poco::Net::StreamSocketImpl
{
public:
    WatchedSocketImpl(std::shared_ptr<TransferWatch> watch, bool counts)
        : watch(std::move(watch))
        , counts(counts)
    {
    }

    int receiveBytes(void* buffer, int length, int flags = 0) override
    {
        const int n = StreamSocketImpl::receiveBytes(buffer, length, flags);
        if (counts && n > 0)
            watch->Count(static_cast<std::size_t>(n));
        return n;
    }

    void close() override
    {
        Forget();
        StreamSocketImpl::close();
    }

protected:
    ~WatchedSocketImpl() override { Forget(); }

    void init(int af) override
    {
        StreamSocketImpl::init(af);
        SetCloseOnExec(static_cast<int>(sockfd()));
        attached = static_cast<int>(sockfd());
        watch->AttachDescriptor(attached);
    }

private:
    void Forget()
    {
        if (attached >= 0)
            watch->DetachDescriptor(attached);
        attached = -1;
    }

    const std::shared_ptr<TransferWatch> watch;
    const bool counts;
    int attached = -1;
};

// The TLS layer over a watched socket, counting the bytes it decrypts.
class WatchedSecureSocketImpl : public Poco::Net::SecureStreamSocketImpl
{
public:
    // The TLS layer takes its own reference to the plain socket: ours goes
    // with the temporary.
    WatchedSecureSocketImpl(const std::shared_ptr<TransferWatch>& watch, Poco::Net::Context::Ptr context)
        : SecureStreamSocketImpl(Plain(watch).get(), context)
        , watch(watch)
    {
    }

    int receiveBytes(void* buffer, int length, int flags = 0) override
    {
        const int n = SecureStreamSocketImpl::receiveBytes(buffer, length, flags);
        if (n > 0)
            watch->Count(static_cast<std::size_t>(n));
        return n;
    }

private:
    static Poco::AutoPtr<Poco::Net::StreamSocketImpl> Plain(const std::shared_ptr<TransferWatch>& watch)
    {
        return Poco::AutoPtr<Poco::Net::StreamSocketImpl>(new WatchedSocketImpl(watch, false));
    }

    const std::shared_ptr<TransferWatch> watch;
};

namespace Detail {
// Reaches the constructor that takes an implementation.
class SecureSocketOf : public Poco::Net::SecureStreamSocket
{
public:
    explicit SecureSocketOf(Poco::Net::SocketImpl* impl) : SecureStreamSocket(impl) {}
};
} // namespace Detail

// An unconnected socket for an HTTP client session (given to its
// constructor, the host and port set afterwards).
inline Poco::Net::StreamSocket MakeWatchedSocket(const std::shared_ptr<TransferWatch>& watch)
{
    return Poco::Net::StreamSocket(new WatchedSocketImpl(watch, true));
}

inline Poco::Net::SecureStreamSocket MakeWatchedSecureSocket(const std::shared_ptr<TransferWatch>& watch,
                                                             Poco::Net::Context::Ptr context)
{
    return Detail::SecureSocketOf(new WatchedSecureSocketImpl(watch, context));
}

// Throws the watch's failure, naming the peer, when the transfer was stopped.
inline void ThrowIfStopped(const TransferWatch& watch)
{
    if (watch.HasFailed())
        throw Poco::TimeoutException(watch.GetFailure());
}

} // namespace SYS
