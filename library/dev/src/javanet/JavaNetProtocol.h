#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Protocol.h"

namespace NET {

// The stack of the direct back-end transport: HTTP requests carrying a
// session header and messages with 4-byte lengths. Registered once per
// process as "JavaNET".
class JavaNetProtocol : public Protocol
{
public:
    static constexpr const char* kName = "JavaNET";

    JavaNetProtocol(const std::string& host, std::uint16_t port, bool useProxy, const std::string& path);
    ~JavaNetProtocol() override;
};

} // namespace NET
