#pragma once

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/StyleApplier.h"
#include "library/dev/src/xml/Document.h"

namespace GUI {

class AbstractResource;
class Container;
class ParsedXML;

// The base of every class register: the class's XML name and the names of
// its ancestors, root first, for is-a tests by name.
class AbstractResourceClassRegister
{
public:
    explicit AbstractResourceClassRegister(AbstractResourceClassRegister* parent) : parent(parent) {}
    virtual ~AbstractResourceClassRegister();
    AbstractResourceClassRegister(const AbstractResourceClassRegister&) = delete;
    AbstractResourceClassRegister& operator=(const AbstractResourceClassRegister&) = delete;

    virtual bool HasProperty(const std::string& propertyName) const = 0;
    virtual implementation::AbstractStyle* CreateStyle(const XML::Element* element) = 0;

    void SetName(const std::string& value);
    const std::string& GetName() const { return name; }
    AbstractResourceClassRegister* GetParent() const { return parent; }
    const std::vector<std::string>& GetClassNames() const { return classNames; }
    bool IsA(const std::string& className) const { return classNameSet.count(className) != 0; }

    // Into the current widget register (when there is one).
    void EnterIntoWidgetRegister();

private:
    std::string name;
    AbstractResourceClassRegister* parent;
    std::vector<std::string> classNames;
    std::set<std::string> classNameSet;
};

// Marks the end of a register chain.
template <class T>
class EmptyRegister
{
public:
    using Type = T;
};

template <class T>
class AbstractXMLProperty
{
public:
    virtual bool SetByXml(ParsedXML* context, T* object, const XML::Element* value) = 0;
    virtual void WriteToXml(T* object, XML::Element* element) = 0;
    virtual ~AbstractXMLProperty() = default;
};

template <class T, class Owner>
class XMLProperty final : public AbstractXMLProperty<T>
{
public:
    using Reader = bool (*)(ParsedXML*, T*, const XML::Element*);
    using Writer = void (*)(T*, XML::Element*);

    XMLProperty(Reader reader, Writer writer) : reader(reader), writer(writer) {}
    bool SetByXml(ParsedXML* context, T* object, const XML::Element* value) override
    {
        return reader ? reader(context, object, value) : false;
    }
    void WriteToXml(T* object, XML::Element* element) override
    {
        if (writer)
            writer(object, element);
    }

private:
    Reader reader;
    Writer writer;
};

namespace implementation {

// The class style the resource files' index gives for a "style" property,
// when the name is indexed; null otherwise or when it is declared for a class
// not in the list. "indexed" says whether the index knew the name.
const XML::Element* FindIndexedClassStyle(const std::string& styleName, const std::vector<std::string>& classNames,
                                          bool& indexed);
// The resource's category and named styles again, then the document's style
// of that name.
void ApplyDocumentStyle(ParsedXML* context, AbstractResource* resource, const std::string& styleName);

template <class Register>
class XMLStyle final : public SimpleStyle
{
public:
    XMLStyle(const XML::Element* element, Register* classRegister) : SimpleStyle(element), classRegister(classRegister)
    {
    }
    void Apply(ParsedXML* context, AbstractResource* resource) override
    {
        classRegister->ApplyStyleTo(resource, GetElement(), context);
    }
    const std::string& GetClassName() const override { return classRegister->GetName(); }

private:
    Register* classRegister;
};

} // namespace implementation

// The register of class T: its property readers by name, chained to the
// register of T's parent class (ParentRegister, or EmptyRegister<T> at the
// root). A class's Instance is defined beside the class.
template <class T, class ParentRegister>
class XMLRegister : public AbstractResourceClassRegister
{
public:
    using Type = T;
    using Property = AbstractXMLProperty<T>;
    static constexpr bool kIsRoot = std::is_same<ParentRegister, EmptyRegister<T>>::value;

    explicit XMLRegister(ParentRegister* parentRegister)
        : AbstractResourceClassRegister(ChainParent(parentRegister)), parentRegister(parentRegister)
    {
    }
    ~XMLRegister() override
    {
        parentRegister = nullptr;
        for (auto& entry : properties)
            delete entry.second;
        properties.clear();
    }

    static XMLRegister* Instance();

    Property*& InsertProperty(const std::string& propertyName)
    {
        Property*& slot = properties[propertyName];
        if (slot) {
            // The later reader replaces the first, which nothing else holds.
            ReportDuplicateProperty(propertyName);
            delete slot;
            slot = nullptr;
        }
        return slot;
    }
    template <class Owner>
    void AddProperty(const std::string& propertyName, typename XMLProperty<T, Owner>::Reader reader,
                     typename XMLProperty<T, Owner>::Writer writer)
    {
        InsertProperty(propertyName) = new XMLProperty<T, Owner>(reader, writer);
    }

    bool HasProperty(const std::string& propertyName) const override
    {
        if (properties.count(propertyName))
            return true;
        if constexpr (!kIsRoot)
            return parentRegister && parentRegister->HasProperty(propertyName);
        return false;
    }

    implementation::AbstractStyle* CreateStyle(const XML::Element* element) override
    {
        return new implementation::XMLStyle<XMLRegister>(element, this);
    }

    void ReadProperties(ParsedXML* context, T* object, const XML::Element* element)
    {
        if (!element)
            return;
        for (const XML::Element* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!child->IsNamed("property"))
                continue;
            std::string propertyName;
            if (!child->GetAttribute("name", propertyName) || propertyName.empty())
                continue;
            const XML::Element* const value = child->GetFirstChild();
            if (!value)
                continue;
            if (propertyName == "style")
                ApplyStyleProperty(context, object, value);
            else
                SetProperty(context, object, propertyName, value);
        }
    }

    // False when no register of the chain knows the name.
    bool SetProperty(ParsedXML* context, T* object, const std::string& propertyName, const XML::Element* value)
    {
        const auto found = properties.find(propertyName);
        if (found != properties.end() && found->second) {
            found->second->SetByXml(context, object, value);
            return true;
        }
        if constexpr (!kIsRoot)
            return parentRegister && parentRegister->SetProperty(context, object, propertyName, value);
        return false;
    }

    void ApplyStyleTo(AbstractResource* resource, const XML::Element* element, ParsedXML* context)
    {
        if (T* const object = dynamic_cast<T*>(resource))
            ReadProperties(context, object, element);
    }

    // The "style" property and a style applier's request (not indexed).
    void ApplyNamedStyle(ParsedXML* context, T* object, const std::string& styleName, bool useIndex)
    {
        const implementation::StyleNesting nesting(styleName);
        if (nesting.IsCut())
            return;
        if (useIndex) {
            bool indexed = false;
            const XML::Element* const classStyle =
                implementation::FindIndexedClassStyle(styleName, GetClassNames(), indexed);
            if (indexed) {
                ReadProperties(context, object, classStyle);
                return;
            }
        }
        implementation::ApplyDocumentStyle(context, object, styleName);
    }

protected:
    ParentRegister* GetParentRegister() const { return parentRegister; }

private:
    static AbstractResourceClassRegister* ChainParent(ParentRegister* candidate)
    {
        if constexpr (kIsRoot) {
            (void)candidate;
            return nullptr;
        } else {
            return candidate;
        }
    }

    void ApplyStyleProperty(ParsedXML* context, T* object, const XML::Element* value)
    {
        std::string styleName;
        if (value->IsNamed("string") && value->GetText(styleName) && !styleName.empty())
            ApplyNamedStyle(context, object, styleName, true);
    }

    static void ReportDuplicateProperty(const std::string& propertyName);

    ParentRegister* parentRegister;
    std::map<std::string, Property*> properties;
};

void ReportDuplicateXMLProperty(const std::string& propertyName);

template <class T, class ParentRegister>
void XMLRegister<T, ParentRegister>::ReportDuplicateProperty(const std::string& propertyName)
{
    ReportDuplicateXMLProperty(propertyName);
}

// The creating face of factories whose objects share the base class B.
template <class B>
class XMLAbstractFactory
{
public:
    virtual B* Create(ParsedXML* context, Container* parent, const XML::Element* element) = 0;
    virtual bool HasProperty(const std::string& propertyName) const = 0;

protected:
    ~XMLAbstractFactory() = default;
};

// Applies styles through the register the object was created by.
template <class T, class Register>
class ObjectStyleApplier final : public StyleApplier
{
public:
    ObjectStyleApplier(T* object, Register* classRegister) : object(object), classRegister(classRegister) {}
    void ApplyStyle(const std::string& styleName) override
    {
        if (ParsedXML* const context = object->GetDocument())
            classRegister->ApplyNamedStyle(context, object, styleName, false);
    }
    void ReadProperties(const XML::Element* element) override
    {
        if (ParsedXML* const context = object->GetDocument())
            classRegister->ReadProperties(context, object, element);
    }

private:
    T* object;
    Register* classRegister;
};

} // namespace GUI
