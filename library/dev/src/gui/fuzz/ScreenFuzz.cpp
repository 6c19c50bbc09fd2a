// Screen documents are data files: every named widget of any document loads
// or is refused with a log line.
#include <cstddef>
#include <cstdint>
#include <string>

#include <log4cxx/logger.h>

#include "gui/ParsedXML.h"
#include "gui/WidgetClasses.h"
#include "gui/WindowHandler.h"
#include "gui/XMLManager.h"
#include "sys/Log.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace {

class FuzzWidget : public GUI::Widget
{
public:
    const char* GetLuaClassName() const override { return "FuzzWidget"; }
    void ComputeWidth(uint32_t) override { SetClampedWidth(GetMinimumWidth()); }
    void ComputeHeight(uint32_t) override { SetClampedHeight(GetMinimumHeight()); }
    void Draw() override {}
};

using FuzzWidgetFactory = GUI::XMLFactory<FuzzWidget, GUI::WidgetXMLRegister>;

} // namespace

namespace GUI {
template <>
FuzzWidgetFactory* FuzzWidgetFactory::Instance()
{
    static FuzzWidgetFactory* built = nullptr;
    if (!built) {
        built = new FuzzWidgetFactory(WidgetXMLRegister::Instance());
        built->SetName("Test::Widget");
    }
    built->Enter();
    return built;
}
} // namespace GUI

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Bad documents log on every input; the lines would only slow the run.
    for (const char* name : {"Quarrow.GUI", "Quarrow.XML", "Quarrow.GUI.Profiling"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->GetXMLManager();
    FuzzWidgetFactory::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XML::Document* const document = XML::LoadXmlBuffer(data, size);
    if (!document)
        return 0;
    GUI::ParsedXML parsed("Fuzz/Screen.ui", document);
    for (const std::string& name : parsed.GetWidgetNames()) {
        GUI::Widget* const widget = parsed.PrivateLoadWidget(name);
        if (!widget)
            continue;
        parsed.LoadConnections(static_cast<LuaPlus::LuaState*>(nullptr), widget);
        widget->Restyle();
        delete widget;
    }
    return 0;
}
