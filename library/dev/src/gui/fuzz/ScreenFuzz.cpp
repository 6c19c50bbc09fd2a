// Screen documents are data files: every named widget of any document loads
// or is refused with a log line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/dev/src/gui/fuzz/FuzzScreenWidgets.h"
#include "library/dev/src/gui/GUI_Version.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Root.h"
#include "library/dev/src/gui/WidgetClasses.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLManager.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    GUIFUZZ::StartScreenFuzzing<false>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XML::Document* const document = XML::LoadXmlBuffer(data, size);
    if (!document)
        return 0;
    // The check runs on every document; the reader then runs whatever its
    // outcome, so refused versions still reach the widget code.
    std::string version;
    if (const XML::Element* const root = document->GetRoot())
        root->GetAttribute("version", version);
    GUI::GUI_Version(GUI::XMLVocabulary::Get().screenFileVersion, version).IsCorrectVersion("Fuzz/Screen.ui");
    const std::unique_ptr<GUI::ParsedXML> parsed(new GUI::ParsedXML("Fuzz/Screen.ui", document));
    for (const std::string& name : parsed->GetWidgetNames()) {
        GUI::Widget* const widget = parsed->PrivateLoadWidget(name);
        if (!widget)
            continue;
        parsed->LoadConnections(static_cast<LuaPlus::LuaState*>(nullptr), widget);
        widget->Restyle();
        delete widget;
    }
    // Into a root without Lua state: the containers' own insertion and
    // layout, no slot runs.
    GUI::Root root;
    root.SetUseWindowSize(false, 640, 480);
    root.UpdateSize();
    for (const std::string& name : parsed->GetWidgetNames())
        parsed->LoadWidget(name, &root.GetContent());
    // Sizes, positions and the exclusive rule come from the file too.
    root.GetContent().RecomputeLayoutNow();
    root.GetContent().UpdateHover(320, 240);
    root.GetContent().DestroyChildren();
    return 0;
}
