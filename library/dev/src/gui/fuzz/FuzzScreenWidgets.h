#pragma once

// The GUI set-up of the screen fuzzers: their documents name a test widget
// class "Test::Widget", and bad documents log on every input.
#include <algorithm>

#include <log4cxx/logger.h>

#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/sys/Log.h"

namespace GUIFUZZ {

// Takes its minimum size; a shrinking one takes less when offered less, so
// that the layouts' shrink pass runs.
template <bool Shrinking>
class FuzzWidget : public GUI::Widget
{
public:
    const char* GetLuaClassName() const override { return "FuzzWidget"; }
    void ComputeWidth(uint32_t available) override
    {
        SetClampedWidth(Shrinking ? std::min(GetMinimumWidth(), available) : GetMinimumWidth());
    }
    void ComputeHeight(uint32_t available) override
    {
        SetClampedHeight(Shrinking ? std::min(GetMinimumHeight(), available) : GetMinimumHeight());
    }
    void Draw() override {}
};

template <bool Shrinking>
using FuzzWidgetFactory = GUI::XMLFactory<FuzzWidget<Shrinking>, GUI::WidgetXMLRegister>;

// The window handler, its XML manager and the test class, loggers off.
template <bool Shrinking>
void StartScreenFuzzing()
{
    for (const char* name : {"Quarrow.GUI", "Quarrow.XML", "Quarrow.GUI.Profiling"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->GetXMLManager();
    FuzzWidgetFactory<Shrinking>::Instance();
}

} // namespace GUIFUZZ

namespace GUI {
template <>
inline GUIFUZZ::FuzzWidgetFactory<true>* GUIFUZZ::FuzzWidgetFactory<true>::Instance()
{
    static GUIFUZZ::FuzzWidgetFactory<true>* built = nullptr;
    if (!built) {
        built = new GUIFUZZ::FuzzWidgetFactory<true>(WidgetXMLRegister::Instance());
        built->SetName("Test::Widget");
    }
    built->Enter();
    return built;
}

template <>
inline GUIFUZZ::FuzzWidgetFactory<false>* GUIFUZZ::FuzzWidgetFactory<false>::Instance()
{
    static GUIFUZZ::FuzzWidgetFactory<false>* built = nullptr;
    if (!built) {
        built = new GUIFUZZ::FuzzWidgetFactory<false>(WidgetXMLRegister::Instance());
        built->SetName("Test::Widget");
    }
    built->Enter();
    return built;
}
} // namespace GUI
