#pragma once

#include <string>
#include <vector>

#include "library/dev/src/lsd/DebugMessage.h"
#include "library/dev/src/lsd/FrameTimes.h"

namespace DPY { class AbstractTexture; }
namespace SPM { class CameraNode; }

namespace LSD {

class Element;
class Parameters;

// Debug operations of the level game engine: the frozen culling camera,
// textures kept for inspection and the dump of every texture name.
class GameEngineDebug
{
public:
    explicit GameEngineDebug(Parameters& parameters) : parameters(parameters) {}
    GameEngineDebug(const GameEngineDebug&) = delete;
    GameEngineDebug& operator=(const GameEngineDebug&) = delete;
    virtual ~GameEngineDebug() = default;

    virtual DebugMessageInterface& GetDebugMessage() { return debugMessage; }
    // Freezes culling on a copy of the renderer's camera, or releases it;
    // the new state. False without a display driver.
    virtual bool ToggleDebugCamera(const SPM::CameraNode* copy = nullptr);

    // Requests the load of a texture not loaded yet and keeps it listed.
    void ShowTextureForDebug(const std::string& name);
    void ClearTexturesShownForDebug() { textures.clear(); }
    const std::vector<DPY::AbstractTexture*>& GetTexturesShownForDebug() const { return textures; }
    static void DumpTexturesNames();
    // An element's overlays: its name (flag 24), a starting point's target
    // and name with short axes (flag 21), its axes (flag 25).
    static void DrawElementOverlays(Element& element);
    // The debug switches the drawings read.
    Parameters& GetParameters() const { return parameters; }
    // Fed by every rendered frame.
    FrameTimes& GetFrameTimes() { return frameTimes; }

private:
    FrameTimes frameTimes;
    EngineDebugMessage debugMessage;
    Parameters& parameters;
    std::vector<DPY::AbstractTexture*> textures;
};

} // namespace LSD
