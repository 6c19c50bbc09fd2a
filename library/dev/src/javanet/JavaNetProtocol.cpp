#include "library/dev/src/javanet/JavaNetProtocol.h"

#include <memory>

#include "library/dev/src/net/HttpTransportProtocol.h"

namespace NET {

JavaNetProtocol::JavaNetProtocol(const std::string& host, std::uint16_t port, bool useProxy, const std::string& path)
    : Protocol(std::make_unique<Http_TransportProtocol>(host, port, useProxy, path),
               std::make_unique<Brisk_SessionProtocol>(),
               std::make_unique<Brisk_ApplicationProtocolT<unsigned int>>())
{
}

JavaNetProtocol::~JavaNetProtocol() = default;

} // namespace NET
