#pragma once

#include <string>

#include "gui/WindowHandler.h"

namespace GUI {

class ParsedXML;
class Widget;

// A root whose content is one widget loaded from a screen file.
class Dialog : public Root
{
public:
    // Replaces the previous main widget, also when the document has no such
    // widget (the dialog is then empty and the result null).
    Widget* LoadWidget(ParsedXML* document, const std::string& widgetName) override;
    virtual void OnWidgetLoaded() {}

    Widget* GetMainWidget() const { return mainWidget; }

private:
    Widget* mainWidget = nullptr;
};

} // namespace GUI
