#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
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

// Holds the slot of a style link that is not known yet; applies nothing.
class EmptyStyle : public AbstractStyle
{
public:
    void Apply(ParsedXML*, AbstractResource*) override {}
    const std::string& GetClassName() const override { return className; }
    void SetOption(const std::string&) override {}

    // The one placeholder, made on first use and kept to the end.
    static EmptyStyle* GetPlaceholder();

private:
    std::string className;
};

// Sub-categories, then styles, applied in that order. The members belong to
// the style sheets; links to names not read yet hold placeholders.
class StyleCategory : public AbstractStyle
{
public:
    struct PostponedLink
    {
        std::string name;
        std::size_t index;
    };

    static constexpr int kMaximumDepth = 16;

    StyleCategory(const std::string& className, const std::string& name) : className(className), name(name) {}

    void Apply(ParsedXML* context, AbstractResource* resource) override;
    const std::string& GetClassName() const override { return className; }
    void SetOption(const std::string&) override {}
    const std::string& GetName() const { return name; }

    bool AddStyle(AbstractStyle* style);
    bool AddCategory(AbstractStyle* category);
    bool AddPostponedStyle(const std::string& styleName);
    bool AddPostponedCategory(const std::string& categoryName);

    const std::vector<AbstractStyle*>& GetSubCategories() const { return subCategories; }
    const std::vector<AbstractStyle*>& GetStyles() const { return styles; }
    std::vector<PostponedLink>& GetPostponedStyles() { return postponedStyles; }
    std::vector<PostponedLink>& GetPostponedCategories() { return postponedCategories; }
    void SetSubCategory(std::size_t index, AbstractStyle* category) { subCategories.at(index) = category; }
    void SetStyle(std::size_t index, AbstractStyle* style) { styles.at(index) = style; }
    bool HasPostponedLinks() const { return !postponedStyles.empty() || !postponedCategories.empty(); }

    // Class "EmptyCategory", named after the first category link postponed.
    static StyleCategory* GetPlaceholder(const std::string& firstName);

private:
    std::string className;
    std::string name;
    std::vector<AbstractStyle*> subCategories;
    std::vector<AbstractStyle*> styles;
    std::vector<PostponedLink> postponedStyles;
    std::vector<PostponedLink> postponedCategories;
};

// The default categories a container category gives its children, by child
// class: declared pairs wait until the sheets are all read.
class TypedStyleCategories
{
public:
    TypedStyleCategories(const std::string& containerCategoryName, const std::string& containerClass, bool iterate)
        : containerCategoryName(containerCategoryName), containerClass(containerClass), iterate(iterate)
    {
    }
    virtual ~TypedStyleCategories() = default;

    // False when the pair is already waiting.
    bool AddDefaultCategory(const std::string& categoryName, const std::string& childClass);
    void ResolveDefaultCategory(const std::string& childClass, StyleCategory* category,
                                const std::string& categoryName);
    StyleCategory* FindDefaultCategory(const std::string& childClass) const;
    StyleCategory* FindDefaultCategory(const std::string& childClass, std::string& storedClass) const;
    void Clear();

    const std::string& GetContainerCategoryName() const { return containerCategoryName; }
    const std::string& GetContainerClass() const { return containerClass; }
    bool GetIterate() const { return iterate; }
    const std::set<std::pair<std::string, std::string>>& GetPending() const { return pending; }

private:
    std::string containerCategoryName;
    std::string containerClass;
    std::map<std::string, std::pair<StyleCategory*, std::string>> defaultCategories;
    std::set<std::pair<std::string, std::string>> pending;
    bool iterate;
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
