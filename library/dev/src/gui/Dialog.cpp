#include "gui/Dialog.h"

#include "gui/ParsedXML.h"
#include "gui/Widget.h"

namespace GUI {

Widget* Dialog::LoadWidget(ParsedXML* document, const std::string& widgetName)
{
    delete mainWidget;
    mainWidget = Root::LoadWidget(document, widgetName);
    OnWidgetLoaded();
    return mainWidget;
}

} // namespace GUI
