#pragma once

#include "library/dev/src/lsd/Factory.h"

namespace Corvo {

// Makes the city's agents networked avatars and its level engine the
// city's; the rest as the level engine's factory does.
class Factory : public LSD::Factory
{
public:
    ~Factory() override;

    LSD::Agent* CreateAgent(LSD::LoaderInformationInterface& information, LSD::GameComputationsInterface* computations,
                            LSD::GameRenderInterface* render) override;
    LSD::LevelEngine* CreateLevelEngine(LSD::LoaderInformationInterface& information,
                                        LSD::GameComputationsInterface* computations, LSD::GameRenderInterface* render,
                                        LuaPlus::LuaState* state, LSD::DebugMessageInterface* debugMessage,
                                        LSD::CommandCustomizationInterface* customization,
                                        Renderer::RenderEngine* renderEngine) override;
};

} // namespace Corvo
