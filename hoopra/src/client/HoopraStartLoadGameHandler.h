#pragma once

#include "zandor/src/StartLoadGameHandler.h"

namespace Hoopra {

// Hands the basketball start-load record to the scripts.
class StartLoadGameHandler : public Zandor::StartLoadGameHandler
{
public:
    void Handle(Zandor::ActionHandler& handler, const NET::Data& body) override;
};

} // namespace Hoopra
