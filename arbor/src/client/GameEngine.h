#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "arbor/src/client/ArborGameEngine.h"
#include "library/dev/src/lsd/GameEngine.h"

namespace GAF { class AbstractTimeModifier; }
namespace GUI { class ParsedXML; }

namespace Arbor {
namespace Client {

extern template class ArborGameEngine<LSD::GameEngine>;

// The engine base of every sport module: the per-frame hook "Arbor.Compute",
// the exit target (the city or out of the program), item textures, the
// external resources screen and the tables "SessionInfo" and "TimeModifier".
// Its loop time modifier follows the engine's clock.
class GameEngine : public ArborGameEngine<LSD::GameEngine>
{
public:
    explicit GameEngine(Initializer& initializer);
    ~GameEngine() override;

    // The level engine's frame, the hub's pump, then "Arbor.Compute"; a Lua
    // error of the hook is reported and the frame goes on.
    void ComputeFrame() override;
    void RegisterLuaMethods(LuaPlus::LuaObject& table) override;
    // Then "ExternalResources.ui" under the external root's interface folder.
    void LoadGlobalData() override;

    // Registers <Interface>/HTML/Images/Items/<image>.png as the GUI texture;
    // an image name that climbs out of the folder is refused (ERROR).
    void LoadItemTexture(const std::string& textureName, const std::string& imageName);
    // The file LoadItemTexture loads; empty for a refused image name.
    static std::string ItemTexturePath(const std::string& interfaceDirectory, const std::string& imageName);
    // True when the city module is registered.
    static bool CanExitToCity();
    void SetExitTargetToWindows() { SetExitTarget("Exit"); }
    void SetExitTargetToCity() { SetExitTarget("Quillon"); }
    // Switches after the current frame.
    void SetMustExitToCity();

    GAF::AbstractTimeModifier* GetLoopTimeModifier() const { return loopTimeModifier.get(); }
    GUI::ParsedXML* GetExternalResources() const { return externalResources; }

protected:
    // The effects, then, with the sound cache set to keep what it loads, the
    // sounds: each loaded ahead of its first use.
    void PreloadEffectsAndSounds(const char* const* effects, std::size_t effectCount, const char* const* sounds,
                                 std::size_t soundCount);
    template <std::size_t Effects, std::size_t Sounds>
    void PreloadEffectsAndSounds(const char* const (&effects)[Effects], const char* const (&sounds)[Sounds])
    {
        PreloadEffectsAndSounds(effects, Effects, sounds, Sounds);
    }

private:
    std::unique_ptr<GAF::AbstractTimeModifier> loopTimeModifier;
    GUI::ParsedXML* externalResources = nullptr;
};

} // namespace Client
} // namespace Arbor
