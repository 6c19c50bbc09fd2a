#pragma once

#include "library/dev/src/gaf/InitializableComponent.h"

namespace Meridel {

// Brings the chat censorship factory up after the game engine, for every
// game module.
class CensorshipComponent : public GAF::InitializableComponent
{
public:
    static const uint32_t kPriority = 1001;

    CensorshipComponent() : GAF::InitializableComponent(kPriority) {}

    const char* GetName() const override { return "Censorship"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;
};

} // namespace Meridel
