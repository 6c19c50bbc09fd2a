/*
 * Holds the parts of the class registers that do not depend on the class type: names, the guard
 * against cyclic styles and the lookup of styles. ApplyNamedStyle opens a StyleNesting, tries
 * FindIndexedClassStyle if asked to, and falls back to ApplyDocumentStyle when the index does not
 * know the name.
 */
#include "library/dev/src/gui/XMLRegister.h"

#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetRegister.h"

namespace GUI {

namespace {

// Loop thread only, like every style application.
int styleDepth = 0;
// Stays set until the outermost style ends, so sibling references met while unwinding are cut too
// instead of descending again, and the error is logged once.
bool styleCut = false;

} // namespace

AbstractResourceClassRegister::~AbstractResourceClassRegister()
{
    classNameSet.clear();
    classNames.clear();
    name.clear();
}

void AbstractResourceClassRegister::SetName(const std::string& value)
{
    name = value;
    // The parent's names are copied, so the parent must be named first. A parent list of "A" and
    // the value "B" give "A", "B".
    if (parent) {
        classNames = parent->classNames;
        classNameSet = parent->classNameSet;
    }
    classNames.push_back(value);
    classNameSet.insert(value);
}

void AbstractResourceClassRegister::EnterIntoWidgetRegister()
{
    if (WidgetRegister* const classes = WidgetRegister::PeekInstance())
        classes->Register(this);
}

void ReportDuplicateXMLProperty(const std::string& propertyName)
{
    SYS_LOG_ERROR(logger, "XMLRegister", "Property \"%s\" already registered", propertyName.c_str());
}

namespace implementation {

StyleNesting::StyleNesting(const std::string& styleName)
{
    ++styleDepth;
    if (styleCut) {
        cut = true;
    } else if (styleDepth > kMaximumDepth) {
        SYS_LOG_ERROR(logger, "XMLRegister", "Style \"%s\" nested more than %d deep; cyclic style reference cut",
                      styleName.c_str(), kMaximumDepth);
        styleCut = true;
        cut = true;
    }
}

StyleNesting::~StyleNesting()
{
    if (--styleDepth == 0)
        styleCut = false;
}

const XML::Element* FindIndexedClassStyle(const std::string& styleName, const std::vector<std::string>& classNames,
                                          bool& indexed)
{
    indexed = false;
    const ResourceFileHandler* const handler = ResourceFileHandler::PeekInstance();
    XMLResourceContainer* const container = handler ? handler->FindStyleContainer(styleName) : nullptr;
    if (!container)
        return nullptr;
    // Set before the class is compared: a style declared for another class then applies nothing,
    // and the document's style is not tried.
    indexed = true;
    const XMLResourceContainer::ClassStyle* const entry = container->FindClassStyle(styleName);
    if (!entry)
        return nullptr;
    // The list includes ancestors, so a style declared for a parent class also fits its
    // descendants.
    for (auto name = classNames.rbegin(); name != classNames.rend(); ++name)
        if (*name == entry->className)
            return entry->element;
    return nullptr;
}

void ApplyDocumentStyle(ParsedXML* context, AbstractResource* resource, const std::string& styleName)
{
    if (Widget* const widget = dynamic_cast<Widget*>(resource)) {
        // Later styles overwrite earlier ones: category, then the widget's own style, then the
        // document's. Without a category the first two are skipped.
        if (StyleCategory* const category = widget->GetStyleCategory()) {
            category->Apply(context, resource);
            if (AbstractStyle* const style = widget->GetStyle())
                style->Apply(context, resource);
        }
    }
    if (!context)
        return;
    if (AbstractStyle* const style = context->FindStyle(styleName))
        style->Apply(context, resource);
}

} // namespace implementation
} // namespace GUI
