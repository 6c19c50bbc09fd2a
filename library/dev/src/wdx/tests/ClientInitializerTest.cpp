// The city client's browser scripts share the web view module's start-up
// state with its start-up component.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/InitializableComponent.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/wdx/GafComponent.h"

namespace {

// Holds the start-up state from its initialization to its release, as the
// city client's "Browser Lua" component does.
class BrowserLuaInitializer : public GAF::InitializableComponent
{
public:
    // The test below finds this component by this exact text and then casts it without a check, so
    // the two must stay the same.
    const char* GetName() const override { return "Browser Lua"; }
    bool Initialize(GAF::GameInitializer&) override
    {
        // Takes a reference that Release gives back, so each Initialize needs exactly one Release.
        WDX::Initialization::GetInstance();
        return true;
    }
    void Release() override { WDX::Initialization::ReleaseInstance(); }
};

// Adds the web component and the browser scripts' component to the engine's own, giving the
// start-up state two holders.
class CityInitializer : public GAFTest::EngineInitializer
{
public:
    void RegisterComponents() override
    {
        GAFTest::EngineInitializer::RegisterComponents();
        RegisterComponent(new WDX::GafComponent);
        RegisterComponent(new BrowserLuaInitializer);
    }
};

// Searches by dynamic type instead of by name and returns the first match, or null when none is
// registered.
WDX::GafComponent* FindWebComponent(const GAF::GameInitializer& initializer)
{
    for (GAF::InitializableComponent* component : initializer.GetComponents())
        if (WDX::GafComponent* const found = dynamic_cast<WDX::GafComponent*>(component))
            return found;
    return nullptr;
}

TEST(ClientInitializerTest, BrowserScriptsKeepTheStartUpStateUntilTheirRelease)
{
    CityInitializer city;
    city.RegisterComponents();
    WDX::GafComponent* const web = FindWebComponent(city);
    ASSERT_NE(web, nullptr);
    BrowserLuaInitializer* browserLua = nullptr;
    for (GAF::InitializableComponent* component : city.GetComponents())
        if (std::string(component->GetName()) == "Browser Lua")
            browserLua = static_cast<BrowserLuaInitializer*>(component);
    ASSERT_NE(browserLua, nullptr);

    // With no options given, reading them still takes the web component's reference, which is why
    // the count is 2 once the scripts' component has initialized.
    web->ReadCommandLineOptions({});
    ASSERT_TRUE(browserLua->Initialize(city));
    EXPECT_EQ(WDX::Initialization::PeekInstance()->GetReferenceCount(), 2);
    // The web component leaves first: the count falls from 2 to 1 and the state has to survive.
    // Only the second release removes it, so PeekInstance then returns null.
    web->Release();
    ASSERT_NE(WDX::Initialization::PeekInstance(), nullptr);
    browserLua->Release();
    EXPECT_EQ(WDX::Initialization::PeekInstance(), nullptr);
}

} // namespace
