#pragma once

#include <string>

#include "library/dev/src/gui/WindowHandler.h"

namespace GUI {

class Container;
class Frame;
class ParsedXML;
class Widget;

// A root whose content is one widget loaded from a screen file, placed by
// the vertical box of the root's container; a background frame lies under
// it, outside any layout.
class Dialog : public Root
{
public:
    Dialog();
    ~Dialog() override;

    // Replaces the content, also when the document has no such widget (the
    // dialog then shows an empty container and the result is null).
    Widget* LoadWidget(ParsedXML* document, const std::string& widgetName) override;
    // Called at the end of every LoadWidget.
    virtual void OnWidgetLoaded() {}

    Frame* GetBackgroundFrame() const { return backgroundFrame; }
    Container* GetDialogContent() const { return content; }
    // What the last LoadWidget returned.
    Widget* GetMainWidget() const { return mainWidget; }

private:
    Frame* backgroundFrame = nullptr;
    Container* content = nullptr;
    Widget* mainWidget = nullptr;
};

} // namespace GUI
