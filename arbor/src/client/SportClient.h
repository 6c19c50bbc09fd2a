#pragma once

#include "nfw/Client.h"

namespace Arbor {
namespace Client {

// The sport network client of the game client; each sport's network object
// derives from it and adds its Lua methods after these.
class SportClient : public NFW::Client::Client
{
public:
    SportClient();
    ~SportClient() override;

    // Until the sport session binds to the hub's connection: no extension,
    // and a connection step that leaves the client unconnected.
    bool HasHeaderExtension() override;
    std::string GetHeaderExtension() override;
    void InitializeConnection() override;
};

} // namespace Client
} // namespace Arbor
