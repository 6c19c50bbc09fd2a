/*
 * Translates between filter names and flag values through one table, which both directions search
 * from the top.
 */
#include "library/dev/src/dpy/TextureFilter.h"

#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

namespace DPY {

namespace {

struct FilterName
{
    const char* name;
    uint32_t value;
};

// Names with one digit set are single flags, the others ready-made combinations:
// "minLinear|magLinear" parses to 0x001 | 0x010 = 0x011, which prints as "bilinear". Values
// without an entry, such as 0x003, print as unknown.
const FilterName kFilterNames[] = {
    {"point", 0x000},      {"minLinear", 0x001},  {"minAniso", 0x002},   {"magLinear", 0x010},
    {"mipNearest", 0x100}, {"mipLinear", 0x200},  {"bilinear", 0x011},   {"mipmapping", 0x111},
    {"trilinear", 0x211},  {"anisotropic", 0x212},
};

} // namespace

bool FindTextureFilterByName(const std::string& name, uint32_t& value)
{
    for (const FilterName& entry : kFilterNames) {
        if (name == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

uint32_t GetTextureFilterByName(const std::string& name)
{
    uint32_t value = 0;
    return FindTextureFilterByName(name, value) ? value : 0;
}

std::string TextureFilterToString(uint32_t value)
{
    for (const FilterName& entry : kFilterNames)
        if (entry.value == value)
            return entry.name;
    return "unknown filter";
}

uint32_t ParseTextureFilter(const std::string& text)
{
    std::vector<std::string> names;
    // Pieces are not trimmed and must match exactly: "minLinear | magLinear" leaves a space in
    // both names and yields 0. Empty text gives one empty name, also 0.
    boost::algorithm::split(names, text, boost::algorithm::is_any_of("|"));
    uint32_t value = 0;
    for (const std::string& name : names)
        value |= GetTextureFilterByName(name);
    return value;
}

} // namespace DPY
