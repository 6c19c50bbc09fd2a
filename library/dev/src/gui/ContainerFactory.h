#pragma once

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/XMLFactory.h"

namespace GUI {

// The container's property register ("QWidget": exclusiveContent,
// hardwareViewport), chained to the widget base's.
using ContainerRegister = XMLFactory<Container, WidgetXMLRegister>;
template <>
ContainerRegister* ContainerRegister::Instance();

// Creates the containers of screen files, "QWidget" and "QDialog" (one
// factory each, no properties of their own): the container through the
// property register, then its child widgets and its layout.
class ContainerFactory : public XMLFactory<Container, WidgetXMLRegister>
{
public:
    explicit ContainerFactory(WidgetXMLRegister* parentRegister) : XMLFactory(parentRegister) {}

    // The "QWidget" factory; the "QDialog" one is made with it.
    static ContainerFactory* Instance();
    static ContainerFactory* DialogInstance();

    Widget* Create(ParsedXML* context, Container* parent, const XML::Element* element) override;
    // Each "widget" child in order, under the exclusive rule when it is on,
    // then the "layout" child.
    static void ReadChildren(ParsedXML* context, Container& container, const XML::Element& element);
};

} // namespace GUI
