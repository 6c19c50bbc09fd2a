#pragma once

#include <memory>

#include "library/dev/src/lsd/Initializer.h"

namespace GAF { class AbstractTimeModifier; }
namespace NET { class Synchronizer; }

namespace Arbor {
namespace Client {

class SessionInfo;

// Base of every client module's initializer (the city and each sport): the
// clock synchroniser the module's engine and its sport client share, the
// client's start-up components and the graphic loop's time modifier. It
// holds the session so that it outlives module switches.
class Initializer : public LSD::Initializer
{
public:
    Initializer();
    ~Initializer() override;

    // The level engine's, then "Online Framework" (100), "Censorship" (1001)
    // and the web view (100, transparent).
    void RegisterComponents() override;
    // A new modifier the caller owns: the graphic loop's unless the module
    // steps its own physics.
    virtual GAF::AbstractTimeModifier* CreateLoopTimeModifier();

    // Not initialised until an engine starts synchronisation.
    const std::shared_ptr<NET::Synchronizer>& GetSynchronizer() const { return synchronizer; }

private:
    std::shared_ptr<NET::Synchronizer> synchronizer;
    SessionInfo* session;
};

} // namespace Client
} // namespace Arbor
