#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace OnlineFramework {

// The start-up component of the online side, in every game module: the
// network layer, one probe of the client's UDP port, the hub (made once,
// then one more reference a start) and the Lua state of its mission handler.
class Initializer : public GAF::InitializableComponent
{
public:
    static constexpr std::uint16_t kFirstUdpPort = 5500;

    const char* GetName() const override { return "Online Framework"; }
    // Always true.
    bool Initialize(GAF::GameInitializer& initializer) override;
    // Drops the hub's script references; the hub stays.
    void Release() override;

    // Opens the first free UDP port from `first` on, on every address (on
    // the loopback address only when `loopbackOnly`), and closes it again;
    // that port, or 0 (with a WARN) when none up to 65535 opened.
    static std::uint16_t ProbeUdpPort(std::uint16_t first, bool loopbackOnly = false);
    // True when the host is empty or names a loopback address: a client
    // whose servers are all on this machine opens nothing to the network.
    static bool IsLoopbackHost(const std::string& host);
};

} // namespace OnlineFramework
