// Layout elements are data: any screen document with nested layouts, spacers
// and odd property values loads, lays out at several sizes and frees, or is
// refused with a log line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/dev/src/gui/fuzz/FuzzScreenWidgets.h"
#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GUIFUZZ::StartScreenFuzzing<true>();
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
