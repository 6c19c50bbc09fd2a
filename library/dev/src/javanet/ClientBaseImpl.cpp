/*
 * Gives a transport a default for each operation, so that a derived class overrides just what it
 * supports. Most defaults log an error and do nothing else, which makes a call to an unsupported
 * operation visible without stopping the program. A few stay silent or return a fixed answer,
 * because the client calls them in its normal course whatever the transport is.
 */
#include "library/dev/src/javanet/ClientBaseImpl.h"

#include "library/dev/src/javanet/JavaNETLog.h"

namespace JavaNET {

namespace {

void NotImplemented()
{
    SYS_LOG_ERROR(GetLogger(), "ClientBaseImpl", "Using not implemented method");
}

} // namespace

ClientBaseImpl::~ClientBaseImpl() = default;

void ClientBaseImpl::ConnectionError(std::uint32_t)
{
    NotImplemented();
}

void ClientBaseImpl::ConnectionAttemptFailed(std::uint32_t)
{
    NotImplemented();
}

void ClientBaseImpl::ConnectionDrop(std::uint32_t)
{
    NotImplemented();
}

void ClientBaseImpl::ConnectionComplete(std::uint32_t)
{
    NotImplemented();
}

// Silent on purpose: the client calls this for every acknowledged response, and a transport may
// have nothing to release.
void ClientBaseImpl::ReleaseConnection(unsigned int)
{
}

void ClientBaseImpl::QueueMessage(NET::Message&)
{
    NotImplemented();
}

// The 0 is returned like a real correlator, and Client::QueueMessage still issues it to the
// request manager.
unsigned int ClientBaseImpl::QueueMessage(char, const NET::Data&, const std::string&, const unsigned int)
{
    NotImplemented();
    return 0;
}

void ClientBaseImpl::FlushQueue()
{
    NotImplemented();
}

void ClientBaseImpl::RemoveRequestByCorrelator(const unsigned int)
{
}

// True means the request was not sent again, so without an override a timeout reaches the
// listener.
bool ClientBaseImpl::ResendRequest(unsigned int)
{
    return true;
}

void ClientBaseImpl::RegisterClient(Client&)
{
    NotImplemented();
}

void ClientBaseImpl::HandleEndOfConnection(unsigned int)
{
    NotImplemented();
}

// Only logs; closing the stream is left to the override.
void ClientBaseImpl::HandleTimeout(unsigned int streamId)
{
    SYS_LOG_ERROR(GetLogger(), "ClientBaseImpl", "HandleTimeout from streamId%u", streamId);
}

void ClientBaseImpl::SetPoolIncreaseThreshold(unsigned int)
{
    NotImplemented();
}

void ClientBaseImpl::SetPoolIncreaseAmount(unsigned int)
{
    NotImplemented();
}

void ClientBaseImpl::SetMaxTotalConnectionCount(unsigned int)
{
    NotImplemented();
}

void ClientBaseImpl::SetJavaConnectionParameters(const std::string&, unsigned short, const std::string&, bool,
                                                 const ACE_INET_Addr&, const ACE_INET_Addr&, unsigned int,
                                                 const bool)
{
    NotImplemented();
}

void ClientBaseImpl::SetProxyUsage(bool, const ACE_INET_Addr&)
{
    NotImplemented();
}

} // namespace JavaNET
