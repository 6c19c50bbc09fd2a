// Layout elements are data: any screen document with nested layouts, spacers
// and odd property values loads, lays out at several sizes and frees, or is
// refused with a log line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "gui/Container.h"
#include "gui/ParsedXML.h"
#include "gui/Root.h"
#include "gui/WidgetClasses.h"
#include "gui/WindowHandler.h"
#include "gui/XMLManager.h"
#include "sys/Log.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace {

// Takes less than its hint when offered less, so the shrink pass runs.
class ShrinkingFuzzWidget : public GUI::Widget
{
public:
    const char* GetLuaClassName() const override { return "ShrinkingFuzzWidget"; }
    void ComputeWidth(uint32_t available) override { SetClampedWidth(std::min(GetMinimumWidth(), available)); }
    void ComputeHeight(uint32_t available) override { SetClampedHeight(std::min(GetMinimumHeight(), available)); }
    void Draw() override {}
};

using ShrinkingFuzzWidgetFactory = GUI::XMLFactory<ShrinkingFuzzWidget, GUI::WidgetXMLRegister>;

} // namespace

namespace GUI {
template <>
ShrinkingFuzzWidgetFactory* ShrinkingFuzzWidgetFactory::Instance()
{
    static ShrinkingFuzzWidgetFactory* built = nullptr;
    if (!built) {
        built = new ShrinkingFuzzWidgetFactory(WidgetXMLRegister::Instance());
        built->SetName("Test::Widget");
    }
    built->Enter();
    return built;
}
} // namespace GUI

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* name : {"Quarrow.GUI", "Quarrow.XML", "Quarrow.GUI.Profiling"})
        SYS::Log::GetLogger(name)->setLevel(log4cxx::Level::getOff());
    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    gui->GetXMLManager();
    ShrinkingFuzzWidgetFactory::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XML::Document* const document = XML::LoadXmlBuffer(data, size);
    if (!document)
        return 0;
    const std::unique_ptr<GUI::ParsedXML> parsed(new GUI::ParsedXML("Fuzz/Layout.ui", document));
    GUI::Root root;
    for (const std::string& name : parsed->GetWidgetNames())
        parsed->LoadWidget(name, &root.GetContent());
    const uint32_t sizes[][2] = {{640, 480}, {0, 0}, {1, 7000}, {70000, 3}};
    for (const auto& size : sizes) {
        root.SetUseWindowSize(false, size[0], size[1]);
        root.UpdateSize();
        root.GetContent().RecomputeLayoutNow();
    }
    // Reading the properties again walks every nested layout and item.
    if (const std::vector<GUI::Widget*>* const children = root.GetContent().GetChildren())
        for (GUI::Widget* const child : *children)
            if (GUI::Container* const container = dynamic_cast<GUI::Container*>(child))
                if (GUI::Layout* const layout = container->GetLayout())
                    layout->ReloadProperties();
    root.GetContent().RecomputeLayoutNow();
    root.GetContent().DestroyChildren();
    return 0;
}
