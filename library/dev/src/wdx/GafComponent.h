#pragma once

#include <cstdint>

#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/sys/Singleton.h"

namespace WDX {

// The module's start-up state, held by the start-up component and by the
// city client's browser scripts.
class Initialization : public SYS::Singleton<Initialization>
{
public:
    bool IsBrowserEnabled() const { return browserEnabled; }
    void SetBrowserEnabled(bool value) { browserEnabled = value; }

private:
    friend class SYS::Singleton<Initialization>;
    Initialization() = default;

    bool browserEnabled = true;
};

// Declares and reads the web view's options, keeps the GUI and the module's
// start-up state alive, and registers "DXWebBrowser".
class GafComponent : public GAF::InitializableComponent
{
public:
    static constexpr uint32_t kPriority = 100;

    GafComponent() : InitializableComponent(kPriority) {}
    ~GafComponent() override;

    const char* GetName() const override { return "WDX"; }
    bool Initialize(GAF::GameInitializer& initializer) override;
    void Release() override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    // Recorded only: views are always made and drawn the same way.
    bool IsTransparent() const { return transparent; }
    void SetTransparent(bool value) { transparent = value; }

private:
    bool transparent = true;
    bool holdsInitialization = false;
    bool holdsWindowHandler = false;
};

} // namespace WDX
