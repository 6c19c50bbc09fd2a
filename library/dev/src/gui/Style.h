#pragma once

#include <string>
#include <vector>

namespace XML { class Element; }

namespace GUI {

class AbstractResource;
class ParsedXML;

namespace implementation {

// A named set of values applied to a resource of the class it names.
class AbstractStyle
{
public:
    virtual ~AbstractStyle() = default;
    virtual void Apply(ParsedXML* context, AbstractResource* resource) = 0;
    virtual const std::string& GetClassName() const = 0;
    virtual void SetOption(const std::string&) = 0;
};

// The style element is the document's; the style keeps a pointer only.
class SimpleStyle : public AbstractStyle
{
public:
    explicit SimpleStyle(const XML::Element* element) : element(element) {}
    void SetOption(const std::string&) override {}
    const XML::Element* GetElement() const { return element; }

private:
    const XML::Element* element;
};

class EmptyStyle : public AbstractStyle
{
public:
    void Apply(ParsedXML*, AbstractResource*) override {}
    const std::string& GetClassName() const override { return className; }
    void SetOption(const std::string&) override {}

private:
    std::string className;
};

// Two lists of styles, applied first list first, each in order. Not owned.
class StyleCategory : public AbstractStyle
{
public:
    void Apply(ParsedXML* context, AbstractResource* resource) override
    {
        for (AbstractStyle* style : first)
            style->Apply(context, resource);
        for (AbstractStyle* style : second)
            style->Apply(context, resource);
    }
    const std::string& GetClassName() const override { return className; }
    void SetOption(const std::string&) override {}
    void AddFirst(AbstractStyle* style) { first.push_back(style); }
    void AddSecond(AbstractStyle* style) { second.push_back(style); }

private:
    std::string className;
    std::vector<AbstractStyle*> first;
    std::vector<AbstractStyle*> second;
};

// Keeps style application from recursing without end when styles name each
// other: past the depth limit the whole outermost application is cut once.
class StyleNesting
{
public:
    static constexpr int kMaximumDepth = 16;
    explicit StyleNesting(const std::string& styleName);
    ~StyleNesting();
    StyleNesting(const StyleNesting&) = delete;
    StyleNesting& operator=(const StyleNesting&) = delete;
    bool IsCut() const { return cut; }

private:
    bool cut = false;
};

} // namespace implementation
} // namespace GUI
