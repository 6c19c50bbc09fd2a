/*
 * Applies a category of styles to a resource by walking its sub-categories and then its own
 * styles, with a depth guard against cycles. Links to names not yet known take a placeholder in
 * their slot, and the recorded index lets the real member replace it later without changing the
 * order of application. The typed categories keep a similar waiting list of pairs, which resolving
 * turns into a look-up by child class.
 */
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/Style.h"

namespace GUI {
namespace implementation {

namespace {

// Shared by the nested Apply calls of different categories, so the depth counts the whole
// recursion and not one object.
int categoryDepth = 0;
bool categoryCut = false;

// A category that reaches itself through its sub-categories would recurse
// without end: past the depth limit the outermost application stops.
class CategoryNesting
{
public:
    explicit CategoryNesting(const StyleCategory& category)
    {
        ++categoryDepth;
        // The outermost category has depth 1, so sixteen levels apply and the seventeenth sets the
        // cut. Testing the flag first keeps the error to one per outermost application.
        if (!categoryCut && categoryDepth > StyleCategory::kMaximumDepth) {
            SYS_LOG_ERROR(logger, "StyleCategory", "Style category \"%s\" nested more than %d deep; cyclic category cut",
                          category.GetName().c_str(), StyleCategory::kMaximumDepth);
            categoryCut = true;
        }
    }
    ~CategoryNesting()
    {
        // The cut has to last while the levels unwind; clearing it earlier would let the outer
        // loops start recursing again.
        if (--categoryDepth == 0)
            categoryCut = false;
    }
    CategoryNesting(const CategoryNesting&) = delete;
    CategoryNesting& operator=(const CategoryNesting&) = delete;
};

} // namespace

EmptyStyle* EmptyStyle::GetPlaceholder()
{
    static EmptyStyle placeholder;
    return &placeholder;
}

StyleCategory* StyleCategory::GetPlaceholder(const std::string& firstName)
{
    // The name is taken on the first call only; later calls get the same object whatever name they
    // pass. It is shared, so it must not be deleted or given members.
    static StyleCategory placeholder("EmptyCategory", firstName);
    return &placeholder;
}

void StyleCategory::Apply(ParsedXML* context, AbstractResource* resource)
{
    // Must be constructed before the loops: it may set the cut that they test. What was applied
    // before a cut stays applied.
    const CategoryNesting nesting(*this);
    // Copies: a style applied may read further sheets.
    const std::vector<AbstractStyle*> categories = subCategories;
    for (AbstractStyle* category : categories) {
        if (categoryCut)
            return;
        category->Apply(context, resource);
    }
    const std::vector<AbstractStyle*> members = styles;
    for (AbstractStyle* style : members) {
        if (categoryCut)
            return;
        style->Apply(context, resource);
    }
}

bool StyleCategory::AddStyle(AbstractStyle* style)
{
    // Duplicates are kept and applied again; the pointer must not be null, as Apply calls through
    // it.
    styles.push_back(style);
    return true;
}

bool StyleCategory::AddCategory(AbstractStyle* category)
{
    subCategories.push_back(category);
    return true;
}

bool StyleCategory::AddPostponedStyle(const std::string& styleName)
{
    // The index is read before the push, so it names the placeholder's slot: with two styles
    // present it is 2.
    postponedStyles.push_back(PostponedLink{styleName, styles.size()});
    styles.push_back(EmptyStyle::GetPlaceholder());
    return true;
}

bool StyleCategory::AddPostponedCategory(const std::string& categoryName)
{
    // Sub-category slots are numbered apart from style slots, hence the separate list.
    postponedCategories.push_back(PostponedLink{categoryName, subCategories.size()});
    subCategories.push_back(GetPlaceholder(categoryName));
    return true;
}

bool TypedStyleCategories::AddDefaultCategory(const std::string& categoryName, const std::string& childClass)
{
    return pending.emplace(categoryName, childClass).second;
}

void TypedStyleCategories::ResolveDefaultCategory(const std::string& childClass, StyleCategory* category,
                                                  const std::string& categoryName)
{
    // A later resolution for the same child class replaces the earlier one. The erased pair must
    // have the category name first, as AddDefaultCategory stored it.
    defaultCategories[childClass] = std::make_pair(category, childClass);
    pending.erase(std::make_pair(categoryName, childClass));
}

StyleCategory* TypedStyleCategories::FindDefaultCategory(const std::string& childClass) const
{
    std::string storedClass;
    return FindDefaultCategory(childClass, storedClass);
}

StyleCategory* TypedStyleCategories::FindDefaultCategory(const std::string& childClass, std::string& storedClass) const
{
    // Matches the exact class name only; on a miss storedClass is left as the caller passed it.
    const auto found = defaultCategories.find(childClass);
    if (found == defaultCategories.end())
        return nullptr;
    storedClass = found->second.second;
    return found->second.first;
}

void TypedStyleCategories::Clear()
{
    defaultCategories.clear();
    pending.clear();
}

} // namespace implementation
} // namespace GUI
