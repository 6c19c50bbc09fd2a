/*
 * Creates containers from the elements of screen files and registers the two boolean properties
 * they can carry. Creation runs through the property register first, which makes the widget, and
 * ReadChildren then adds child widgets and a layout with the document's help. The register and
 * both factories are function statics, built at first use, while entering them is repeated on each
 * Instance call.
 */
#include "library/dev/src/gui/ContainerFactory.h"

#include "library/dev/src/gui/Registration.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/Container.h"

namespace GUI {

namespace {

using ContainerBoolProperty = Registration::GuiBasePropertyPolicy<Container, bool, &Container::SetExclusiveContent,
                                                                  &Container::IsExclusiveContent,
                                                                  Registration::eBoolKind>;
using ViewportBoolProperty = Registration::GuiBasePropertyPolicy<Container, bool, &Container::UseHardwareViewport,
                                                                 &Container::IsUsingHardwareViewport,
                                                                 Registration::eBoolKind>;

ContainerFactory* MakeContainerFactory(const char* className)
{
    ContainerFactory* const factory = new ContainerFactory(WidgetXMLRegister::Instance());
    factory->SetName(className);
    return factory;
}

} // namespace

template <>
ContainerRegister* ContainerRegister::Instance()
{
    static ContainerRegister* const built = [] {
        ContainerRegister* const created = new ContainerRegister(WidgetXMLRegister::Instance());
        created->SetName("QWidget");
        created->AddProperty<Container>("exclusiveContent", &ContainerBoolProperty::SetByXml,
                                        &ContainerBoolProperty::WriteToXml);
        created->AddProperty<Container>("hardwareViewport", &ViewportBoolProperty::SetByXml,
                                        &ViewportBoolProperty::WriteToXml);
        return created;
    }();
    // Into every new widget register; the first register of a name stays.
    built->EnterIntoWidgetRegister();
    return built;
}

ContainerFactory* ContainerFactory::Instance()
{
    // Runs before the factory of the same name is built or entered, so the properties are in place
    // by then.
    ContainerRegister::Instance();
    static ContainerFactory* const built = MakeContainerFactory("QWidget");
    built->Enter();
    // One call to Instance thus makes both element names available.
    DialogInstance();
    return built;
}

ContainerFactory* ContainerFactory::DialogInstance()
{
    static ContainerFactory* const built = MakeContainerFactory("QDialog");
    built->Enter();
    return built;
}

Widget* ContainerFactory::Create(ParsedXML* context, Container* parent, const XML::Element* element)
{
    Widget* const widget = ContainerRegister::Instance()->Create(context, parent, element);
    Container* const container = dynamic_cast<Container*>(widget);
    // The cast gives null for a null widget too, so a failed creation and a widget of another type
    // both end here.
    if (!container)
        return nullptr;
    if (element)
        ReadChildren(context, *container, *element);
    return container;
}

void ContainerFactory::ReadChildren(ParsedXML* context, Container& container, const XML::Element& element)
{
    // Child widgets and layouts are made by the document, so without one the container stays
    // empty.
    if (!context)
        return;
    bool shownFound = false;
    for (const XML::Element* child = element.GetFirstChild(); child; child = child->GetNextSibling()) {
        if (!child->IsNamed("widget"))
            continue;
        Widget* const widget = context->PrivateCreateWidget(child, &container);
        if (!widget)
            continue;
        // With own visible flags false, true, true the first child is held hidden, the second is
        // shown and the third is held hidden.
        if (container.IsExclusiveContent()) {
            const bool shown = !shownFound && widget->IsSelfVisible();
            shownFound = shownFound || shown;
            SetHeldHidden(*widget, !shown);
        }
        // The current count as position appends, so the order in the file becomes the drawing
        // order, the last child on top.
        container.InsertAt(container.GetNumberOfChildren(), widget);
    }
    // Comes after the loop, so the children are already in the container's list when the layout is
    // created.
    if (const XML::Element* const layout = element.FindChild("layout"))
        context->CreateLayout(layout, &container);
}

} // namespace GUI
