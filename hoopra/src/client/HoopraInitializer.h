#pragma once

#include <string>

#include "arbor/src/client/Initializer.h"

namespace Hoopra {

// The basketball module of the initializer switch.
class Initializer : public Arbor::Client::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    GAF::GameEngine* CreateGameEngine() override;
    std::string GetGameName() const override { return "Hoopra"; }
};

} // namespace Hoopra
