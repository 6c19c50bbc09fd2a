#pragma once

#include "library/dev/src/net/Data.h"

namespace NFW::Common { class StartLoadBase; }

namespace Zandor {

class ActionHandler;

// The start loading of every sport: decodes the body (version word, then the
// record) into the record and calls the network's "StartLoadingOnline" with
// the record's table. A damaged body throws before any Lua call.
void StartLoadingOnline(ActionHandler& handler, const NET::Data& body, NFW::Common::StartLoadBase& record);

// Decodes a sport's start-load record and hands its Lua form to the scripts.
// The network owns its handler, so the destructor is virtual.
class StartLoadGameHandler
{
public:
    virtual ~StartLoadGameHandler() = default;
    virtual void Handle(ActionHandler& handler, const NET::Data& body) = 0;
};

} // namespace Zandor
