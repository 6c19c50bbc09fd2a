#pragma once

#include <string>
#include <type_traits>

#include "library/dev/src/gui/Container.h"
#include "library/dev/src/gui/Layout.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/WidgetRegister.h"
#include "library/dev/src/gui/XMLRegister.h"

namespace GUI {

// A register that also creates its class: widgets (B = Widget), layouts
// (B = Layout) or layout items such as spacers (B = LayoutItem).
template <class T, class ParentRegister, class B = Widget>
class XMLFactory : public XMLRegister<T, ParentRegister>, public XMLAbstractFactory<B>
{
public:
    using Register = XMLRegister<T, ParentRegister>;

    explicit XMLFactory(ParentRegister* parentRegister) : Register(parentRegister) {}

    static XMLFactory* Instance();

    bool HasProperty(const std::string& propertyName) const override { return Register::HasProperty(propertyName); }

    B* Create(ParsedXML* context, Container* parent, const XML::Element* element) override
    {
        T* const object = new T;
        if constexpr (std::is_base_of<Widget, T>::value) {
            if (parent)
                object->SetParent(parent);
            object->SetDocument(context);
            object->SetStyleApplier(new ObjectStyleApplier<T, XMLFactory>(object, this));
            object->PreReadProperties(context, element);
            object->SetElement(element);
            if (implementation::AbstractStyle* const category = object->GetStyleCategory())
                category->Apply(context, object);
            if (implementation::AbstractStyle* const style = object->GetStyle())
                style->Apply(context, object);
            if (object->GetElement())
                this->ReadProperties(context, object, object->GetElement());
        } else if constexpr (std::is_base_of<LayoutItem, T>::value) {
            // Layouts and spacers: the items before the element's own
            // properties, which win over the style, which wins over the category.
            object->SetDocument(context);
            object->SetOwner(parent);
            object->PreReadProperties(context, element);
            if (context)
                object->LoadItems(*context, parent, element);
            object->SetElement(element);
            if (implementation::AbstractStyle* const category = object->GetStyleCategory())
                category->Apply(context, object);
            if (implementation::AbstractStyle* const style = object->GetStyle())
                style->Apply(context, object);
            if (element)
                this->ReadProperties(context, object, element);
        } else {
            this->ReadProperties(context, object, element);
        }
        return object;
    }

    // The register into the widget register, the factory face under the
    // class name or another name of the same class.
    void Enter() { Enter(this->GetName()); }
    void Enter(const std::string& xmlName)
    {
        this->EnterIntoWidgetRegister();
        if (WidgetRegister* const classes = WidgetRegister::PeekInstance())
            classes->RegisterFactory(xmlName, static_cast<XMLAbstractFactory<B>*>(this));
    }

};

// Every widget class's register chain ends here.
using WidgetXMLRegister = XMLRegister<Widget, EmptyRegister<Widget>>;
template <>
WidgetXMLRegister* WidgetXMLRegister::Instance();

template <class T, class ParentRegister>
using LayoutRegister = XMLFactory<T, ParentRegister, Layout>;
using XMLLayoutFactory = XMLAbstractFactory<Layout>;

} // namespace GUI
