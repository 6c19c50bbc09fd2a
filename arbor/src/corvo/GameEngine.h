#pragma once

#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/sys/Singleton.h"

namespace GAF {
class GameInitializer;
}

namespace LSD {
class Parameters;
}

namespace OnlineFramework {
class OnlineClient;
}

namespace Corvo {

// The engine of the online city: it initialises and connects the online hub
// when it starts and pumps it every frame. The module's factory stays the
// deriving engine's. The hub reference it takes is the first base: given
// back only once the engine is gone.
class GameEngine : private SYS::SingletonReference<OnlineFramework::OnlineClient>, public LSD::GameEngine
{
public:
    GameEngine(GAF::GameInitializer& initializer, LSD::Parameters& parameters);
    ~GameEngine() override;

    // The level engine's initialisation, then the hub's.
    void Initialize() override;
    // The hub's lag estimate and pump, then the frame.
    void ComputeFrame() override;

    // The hub's options and service clients, its connection, its Lua
    // objects and the location answers' animation handler.
    virtual void InitializeClient();
    // The hub's connection; false when it failed (the hub reports it).
    virtual bool ConnectClient();

protected:
    // The hub, made when the online start-up component did not; the engine
    // holds a reference to it from then on.
    OnlineFramework::OnlineClient& Hub();
};

} // namespace Corvo
