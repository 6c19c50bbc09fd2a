#pragma once

#include <memory>
#include <string>

#include "library/dev/src/lsd/LevelEngine.h"
#include "meridel/src/CameraManager.h"
#include "meridel/src/Minimap.h"

namespace IPT {
class CommandParser;
}

namespace Meridel {

// The city's level engine: its camera manager, two minimaps and the
// collision categories of the city's elements.
class LevelEngine : public LSD::LevelEngine, public CameraManagerLevel
{
public:
    static constexpr float kCameraRate = 0.1f;

    // Collision categories of city elements.
    enum Category : uint32_t {
        kCameraBlocker = 1,
        kAgentBlocker = 2,
        kPlayer = 8,
        kLevelChange = 16,
        kCheckPoint = 32,
        kNonPlayer = 64,
    };
    static const uint32_t kAgentCollideBits = kCameraBlocker | kAgentBlocker;
    static const uint32_t kPlayerCollideBits = kCameraBlocker | kAgentBlocker | kLevelChange | kCheckPoint;

    LevelEngine(LSD::LoaderInformationInterface& engine, LSD::GameComputationsInterface* computations,
                LSD::GameRenderInterface* render, GUI::Root* interfaceRoot, LSD::LevelEngineLinks links = {});
    ~LevelEngine() override;

    using LSD::LevelEngine::RegisterCommands;
    // The base's categories from the parser's manager, then the camera
    // manager's own.
    void RegisterCommands(IPT::CommandParser& parser);
    // The base's loading, the city's categories, then the scripts'
    // InitNPCOnMaps; a Lua error of the latter propagates.
    void LoadLevel(const std::string& name) override;
    void RegisterLuaMethods() override;

    void InitCityElements();

    LSD::Element* FindLevelElement(const std::string& name) override;
    void SetPlayerViewElement(LSD::Element* element) override { SetFollowedElement(element); }

    CameraManager& GetCameraManager() { return *cameraManager; }
    Minimap& GetMainMinimap() { return mainMinimap; }
    Minimap& GetSecondMinimap() { return secondMinimap; }

private:
    void LuaRegisterCameraManager(LuaPlus::LuaObject table);
    void LuaRegisterMinimap(std::string name, LuaPlus::LuaObject table);
    void LuaInitCityElements() { InitCityElements(); }

    std::unique_ptr<CameraManager> cameraManager;
    Minimap mainMinimap;
    Minimap secondMinimap;
};

} // namespace Meridel
