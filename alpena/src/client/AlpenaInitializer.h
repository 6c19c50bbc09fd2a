#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"

namespace Alpena {

// The ski module's initializer: the client's, with the race engine and the
// longer frames the race allows.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    // Null when the engine cannot be made.
    GAF::GameEngine* CreateGameEngine() override;
    std::string GetGameName() const override { return "Alpena"; }
};

} // namespace Alpena
