#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/EngineFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/wdx/LuaProcessor.h"
#include "library/dev/src/wdx/WebDisplay.h"
#include "library/dev/src/wdx/WebServices.h"
#include "platform/webcore/WebCore.h"

namespace WDXTest {

// An initialized engine in a data directory of its own, with web views that
// scripts see as globals; Frame runs the processor's compute.
class WebFixture : public GAFTest::EngineFixture
{
protected:
    // A fresh web engine each test: the process keeps one for its whole run.
    void SetUp() override
    {
        WDX::ResetWebServices();
        inTemp = std::make_unique<TST::ScopedCurrentDir>(temp.Path());
        EngineFixture::SetUp();
    }

    void TearDown() override
    {
        for (WDX::WebDisplay* widget : widgets)
            delete widget;
        widgets.clear();
        EngineFixture::TearDown();
        WDX::ResetWebServices();
        inTemp.reset();
    }

    WDX::WebDisplay* MakeWidget(const char* global = "web")
    {
        WDX::WebDisplay* const widget = new WDX::WebDisplay;
        widgets.push_back(widget);
        state->GetGlobals().SetObject(global, widget->GetLuaObject(state));
        return widget;
    }

    void Forget(WDX::WebDisplay* widget)
    {
        widgets.erase(std::remove(widgets.begin(), widgets.end(), widget), widgets.end());
        delete widget;
    }

    WDX::LuaProcessor* Processor() { return WDX::GetWebServices().processor; }
    WebEngine::WebCore* Engine() { return WDX::GetWebServices().engine; }
    void Frame() { Processor()->Compute(); }

    // A page under the data directory, addressed as vfs:/<name>.
    void Page(const std::string& name, const std::string& content) { temp.WriteFile(name, content); }
    void WhiteList(const std::string& entries)
    {
        temp.WriteFile("Browser/browser.cfg", "[WhiteList_LUA]\n" + entries);
    }

    TST::TempDir temp;
    std::unique_ptr<TST::ScopedCurrentDir> inTemp;
    std::vector<WDX::WebDisplay*> widgets;
};

} // namespace WDXTest
