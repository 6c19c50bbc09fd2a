// The client initializer starts the web view component, and the city
// client's browser scripts share the module's start-up state.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "gaf/GameModules.h"
#include "gaf/InitializableComponent.h"
#include "wdx/GafComponent.h"

namespace {

// Holds the start-up state from its initialization to its release, as the
// city client's "Browser Lua" component does.
class BrowserLuaInitializer : public GAF::InitializableComponent
{
public:
    const char* GetName() const override { return "Browser Lua"; }
    bool Initialize(GAF::GameInitializer&) override
    {
        WDX::Initialization::GetInstance();
        return true;
    }
    void Release() override { WDX::Initialization::ReleaseInstance(); }
};

class CityInitializer : public Arbor::Client::Initializer
{
public:
    void RegisterComponents() override
    {
        Arbor::Client::Initializer::RegisterComponents();
        RegisterComponent(new BrowserLuaInitializer);
    }
};

WDX::GafComponent* FindWebComponent(const GAF::GameInitializer& initializer)
{
    for (GAF::InitializableComponent* component : initializer.GetComponents())
        if (WDX::GafComponent* const found = dynamic_cast<WDX::GafComponent*>(component))
            return found;
    return nullptr;
}

TEST(ClientInitializerTest, EveryModuleCreatesTheWebViewComponentOnceInstalled)
{
    {
        Arbor::Client::Initializer before;
        before.RegisterComponents();
        EXPECT_EQ(FindWebComponent(before), nullptr);
    }
    WDX::InstallClientComponent();
    Racqel::Initializer sport;
    sport.RegisterComponents();
    const WDX::GafComponent* const component = FindWebComponent(sport);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetPriority(), 100u);
    EXPECT_STREQ(component->GetName(), "WDX");
}

TEST(ClientInitializerTest, BrowserScriptsKeepTheStartUpStateUntilTheirRelease)
{
    WDX::InstallClientComponent();
    CityInitializer city;
    city.RegisterComponents();
    WDX::GafComponent* const web = FindWebComponent(city);
    ASSERT_NE(web, nullptr);
    BrowserLuaInitializer* browserLua = nullptr;
    for (GAF::InitializableComponent* component : city.GetComponents())
        if (std::string(component->GetName()) == "Browser Lua")
            browserLua = static_cast<BrowserLuaInitializer*>(component);
    ASSERT_NE(browserLua, nullptr);

    web->ReadCommandLineOptions({});
    ASSERT_TRUE(browserLua->Initialize(city));
    EXPECT_EQ(WDX::Initialization::PeekInstance()->GetReferenceCount(), 2);
    web->Release();
    ASSERT_NE(WDX::Initialization::PeekInstance(), nullptr);
    browserLua->Release();
    EXPECT_EQ(WDX::Initialization::PeekInstance(), nullptr);
}

} // namespace
