#include "gui/WidgetRegister.h"

#include "gui/Frame.h"
#include "gui/Label.h"
#include "gui/ProgressBar.h"
#include "gui/Widget.h"

namespace GUI {

void WidgetRegister::Register(const std::string& className, const Factory& factory)
{
    factories.emplace(className, factory);
}

Widget* WidgetRegister::Create(const std::string& className) const
{
    const auto found = factories.find(className);
    return found == factories.end() ? nullptr : found->second();
}

void RegisterWidgetClasses()
{
    WidgetRegister* const classes = WidgetRegister::PeekInstance();
    if (!classes)
        return;
    classes->Register("QWidget", [] { return new Container; });
    classes->Register("QDialog", [] { return new Container; });
    classes->Register("GUI::Frame", [] { return new Frame; });
    classes->Register("ReloadableFrame", [] { return new Frame; });
    classes->Register("QLabel", [] { return new Label; });
    classes->Register("QProgressBar", [] { return new ProgressBar; });
}

} // namespace GUI
