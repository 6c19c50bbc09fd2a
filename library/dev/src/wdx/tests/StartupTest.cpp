// Start-up: the component's options and registration, and the web services
// the first web view starts and the last one stops.
#include <filesystem>
#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>

#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/wdx/tests/support/WebFixture.h"
#include "library/dev/src/wdx/GafComponent.h"

namespace {

namespace po = boost::program_options;

// Takes a component through declaring, parsing and reading its options, in the order the
// program_options library needs: parsing throws on an option that was not declared.
void ReadOptions(WDX::GafComponent& component, std::vector<const char*> arguments)
{
    po::options_description description;
    component.DeclareCommandLineOptions(description);
    po::variables_map variables;
    // The parser skips the first argument as the program name, so one is put in front; otherwise
    // the first real option would be lost. The vector is a copy, and the caller's row stays as it
    // is.
    arguments.insert(arguments.begin(), "brisk");
    po::store(po::parse_command_line(static_cast<int>(arguments.size()), arguments.data(), description), variables);
    component.ReadCommandLineOptions(variables);
}

TEST(GafComponentTest, OptionsSetTheFlags)
{
    // Without options both flags are on. When the two transparency options meet, the negative one
    // wins in either order, as the fourth and fifth rows show.
    const struct {
        std::vector<const char*> arguments;
        bool transparent;
        bool browser;
    } rows[] = {
        {{}, true, true},
        {{"--transparentbrowser"}, true, true},
        {{"--notransparentbrowser"}, false, true},
        {{"--notransparentbrowser", "--transparentbrowser"}, false, true},
        {{"--transparentbrowser", "--notransparentbrowser"}, false, true},
        {{"--nobrowser"}, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments.size());
        // Each row has a fresh component, and its Release must drop the shared state, or the flags
        // of one row would carry over into the next.
        WDX::GafComponent component;
        EXPECT_STREQ(component.GetName(), "WDX");
        EXPECT_EQ(component.GetPriority(), 100u);
        ReadOptions(component, row.arguments);
        EXPECT_EQ(component.IsTransparent(), row.transparent);
        ASSERT_NE(WDX::Initialization::PeekInstance(), nullptr);
        EXPECT_EQ(WDX::Initialization::PeekInstance()->IsBrowserEnabled(), row.browser);
        component.Release();
        EXPECT_EQ(WDX::Initialization::PeekInstance(), nullptr);
    }
}

TEST(GafComponentTest, ComponentAndBrowserScriptsShareTheStartUpState)
{
    WDX::GafComponent component;
    ReadOptions(component, {});
    // Stands in for the browser scripts, which take a second reference. The component's Release
    // must then leave the state alive until that reference is given back as well.
    WDX::Initialization::GetInstance();
    component.Release();
    ASSERT_NE(WDX::Initialization::PeekInstance(), nullptr);
    WDX::Initialization::ReleaseInstance();
    EXPECT_EQ(WDX::Initialization::PeekInstance(), nullptr);
}

// Loads a browser widget from a screen file instead of creating it in code, so that class
// registration and property reading are tested together.
class StartupScreenTest : public WDXTest::WebFixture
{
protected:
    // The first widget of a screen with one "DXWebBrowser" and these properties.
    WDX::WebDisplay* LoadBrowser(const std::string& properties)
    {
        const std::string path =
            temp.WriteFile("Browser.ui", "<?xml version=\"1.0\"?>\n<ui version=\"5.0\"><widget class=\"DXWebBrowser\" "
                                         "name=\"browser\">" + properties + "</widget></ui>\n");
        // Null comes back both when the screen cannot be read and when the widget is not a
        // WebDisplay, as the cast below turns a null or foreign widget into null. Callers have to
        // test the result.
        GUI::ParsedXML* const screen = GUI::WindowHandler::PeekInstance()->GetXMLManager().Get(path);
        if (!screen)
            return nullptr;
        GUI::Widget* const widget = screen->PrivateLoadWidget("browser");
        WDX::WebDisplay* const browser = dynamic_cast<WDX::WebDisplay*>(widget);
        if (browser)
            widgets.push_back(browser);
        return browser;
    }

    // Both values differ from what a widget has when the properties are not read (resizable, no
    // IME), so a test can tell whether they were applied.
    const std::string resizableFalse =
        "<property name=\"resizable\"><bool>false</bool></property>"
        "<property name=\"enable_ime\"><bool>true</bool></property>";
};

TEST_F(StartupScreenTest, RegisteredClassReadsItsTwoProperties)
{
    WDX::GafComponent component;
    // Options are read before Initialize because whether the browser is enabled affects what gets
    // registered, as the next test shows.
    ReadOptions(component, {});
    ASSERT_TRUE(component.Initialize(initializer));
    GUI::WidgetRegister* const classes = GUI::WidgetRegister::PeekInstance();
    ASSERT_NE(classes, nullptr);
    EXPECT_TRUE(classes->IsA("DXWebBrowser", "GUI::Frame"));
    WDX::WebDisplay* const browser = LoadBrowser(resizableFalse);
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(browser->IsSetAsResizable());
    EXPECT_TRUE(browser->IsImeEnabled());
    component.Release();
}

// With --nobrowser the class can still be loaded from a screen, but its two properties are not
// applied and the widget keeps its defaults.
TEST_F(StartupScreenTest, WithoutBrowserTheTwoPropertiesReachNoRegister)
{
    WDX::GafComponent component;
    ReadOptions(component, {"--nobrowser"});
    ASSERT_TRUE(component.Initialize(initializer));
    WDX::WebDisplay* const browser = LoadBrowser(resizableFalse);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->IsSetAsResizable()) << "still resizes to its page";
    EXPECT_FALSE(browser->IsImeEnabled());
    component.Release();
}

// Follows the services through the widget count: the first widget configures the engine, and the
// last one to go clears the whitelist.
class WebServicesTest : public WDXTest::WebFixture
{
};

TEST_F(WebServicesTest, FirstWidgetConfiguresTheEngineOnce)
{
    // Language and whitelist are set before the first widget, since that is when they are read.
    // The language is passed on in lower case with a hyphen: fr_FR becomes fr-fr.
    initializer.GetLocalizationComponent().SetLanguage("fr_FR");
    WhiteList("a=mysite\nb=none\nc=other\\.org\nd=\"^https://www\\\\.mysite\\\\.com\"\n");
    TST::LogCapture log;
    MakeWidget("first");
    ASSERT_NE(Engine(), nullptr);
    ASSERT_NE(Processor(), nullptr);
    MakeWidget("second");
    // Two widgets but one registration: the second only raises the count. No configuration file
    // was loaded, so the cache directory is the fallback text.
    EXPECT_EQ(Engine()->GetStreamRegistrations(), 1);
    EXPECT_EQ(WDX::GetWebServices().widgetCount, 2);
    EXPECT_EQ(Engine()->GetAcceptLanguage(), "fr-fr");
    EXPECT_EQ(Engine()->GetCacheDirectory(), "CACHE_NOT_DEFINED_IN_Brisk_CFG");
    EXPECT_EQ(Engine()->GetBaseDirectory(), std::filesystem::current_path().string());
    // Entry b has the value none and is left out, while the others keep the order of the file.
    EXPECT_EQ(WDX::GetWebServices().whitelist,
              (std::vector<std::string>{"mysite", "other\\.org", "^https://www\\.mysite\\.com"}));
    // Entries that name no site are named once each, the site entry not at all.
    const char* const tail = " names no site: it admits pages of the data directory and of the sites other entries admit";
    EXPECT_EQ(log.Count(std::string("Whitelist entry \"a\" (mysite)") + tail, "WARN", "Quarrow.WDX"), 1) << log.Dump();
    EXPECT_EQ(log.Count(std::string("Whitelist entry \"c\" (other\\.org)") + tail, "WARN"), 1) << log.Dump();
    EXPECT_EQ(log.Count(std::string("Whitelist entry \"d\" (^https://www\\.mysite\\.com)") + tail, "WARN"), 0);
}

TEST_F(WebServicesTest, LastWidgetGoneThenNewOneReconfigures)
{
    WhiteList("a=mysite\n");
    WDX::WebDisplay* const first = MakeWidget("first");
    EXPECT_EQ(WDX::GetWebServices().whitelist.size(), 1u);
    // The count falls from 1 to 0, which stops the services and empties the whitelist. Only from
    // this state does the next widget configure again.
    Forget(first);
    EXPECT_EQ(WDX::GetWebServices().widgetCount, 0);
    EXPECT_TRUE(WDX::GetWebServices().whitelist.empty());

    // Cache, whitelist and language are all changed while no widget exists, so the new values
    // below prove that everything was read anew and not kept from the first start.
    temp.WriteFile("brisk.cfg", "[Browser]\nCache=WebCache\n");
    ASSERT_TRUE(initializer.GetOptions().Load(temp.Join("brisk.cfg")));
    WhiteList("a=mysite\nb=yoursite\n");
    initializer.GetLocalizationComponent().SetLanguage("en_US");
    MakeWidget("second");
    // The registrations add up to 2 because the engine itself outlives its widgets and is
    // configured a second time.
    EXPECT_EQ(Engine()->GetStreamRegistrations(), 2);
    EXPECT_EQ(Engine()->GetCacheDirectory(), "WebCache");
    EXPECT_EQ(Engine()->GetAcceptLanguage(), "en-us");
    EXPECT_EQ(WDX::GetWebServices().whitelist, (std::vector<std::string>{"mysite", "yoursite"}));
    EXPECT_EQ(engine->FindComponent<WDX::LuaProcessor>(), Processor()) << "one processor for the engine";
}

TEST_F(WebServicesTest, WithoutEngineEveryViewFails)
{
    // The refusal is a static switch of the engine class, so it has to be turned off again below,
    // or later tests in this process would get no engine either.
    WebEngine::WebCore::SetCreationRefused(true);
    WDX::WebDisplay* const widget = MakeWidget();
    EXPECT_EQ(Engine(), nullptr);
    TST::LogCapture log;
    // Making the widget succeeds without an engine; the failure shows once an address needs a
    // view. It is logged and the widget is left without one.
    widget->SetUrl("index.html");
    EXPECT_TRUE(log.Contains("Failed to create Webview !", "ERROR", "Quarrow.WDX")) << log.Dump();
    EXPECT_EQ(widget->GetWebView(), nullptr);
    WebEngine::WebCore::SetCreationRefused(false);
    MakeWidget("second");
    ASSERT_NE(Engine(), nullptr) << "a later widget tries again";
    // The first widget still lives, so the second raises the count from 1 to 2. The engine now
    // exists, but the step that configures it runs only for the first widget counted.
    EXPECT_EQ(Engine()->GetStreamRegistrations(), 0) << "configured only when the count is next 0";
}

} // namespace
