#include "gui/Label.h"

namespace GUI {

void Label::SetText(const std::string& value)
{
    textSetByUser = true;
    ApplyText(value);
}

void Label::SetTextPropertyIfNotSetByUser(const std::string& value)
{
    if (!textSetByUser)
        ApplyText(value);
}

void Label::ApplyText(const std::string& value)
{
    text = value;
    // The text decides the label's size.
    MarkAsDirtyLayoutEvenIfCollapsed();
}

} // namespace GUI
