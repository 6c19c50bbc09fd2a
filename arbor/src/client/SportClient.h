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
};

} // namespace Client
} // namespace Arbor
