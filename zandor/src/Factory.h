#pragma once

#include "lsd/Factory.h"

namespace Zandor {

class Match;

// The ball game's factory: the level engine's, plus the match.
class Factory : public LSD::Factory
{
public:
    // A new match, owned by the caller.
    virtual Match* CreateMatch();
};

} // namespace Zandor
