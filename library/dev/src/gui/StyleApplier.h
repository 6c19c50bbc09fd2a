#pragma once

#include <string>

namespace XML { class Element; }

namespace GUI {

// Applies a named style, or an element's properties, to the object it was
// made for through that object's class register; the XML factory gives one
// to every widget it creates.
class StyleApplier
{
public:
    virtual ~StyleApplier() = default;
    virtual void ApplyStyle(const std::string& styleName) = 0;
    virtual void ReadProperties(const XML::Element* element) = 0;
};

} // namespace GUI
