/*
 * Numbers names from 1 in the order they are first added and keeps two maps in step so that
 * lookups work both ways. Names leave only all together, so the table size plus one is a free
 * number.
 */
#include "library/dev/src/hsm/Dictionary.h"

namespace HSM {

Dictionary::~Dictionary()
{
    nameToIndex.clear();
    indexToName.clear();
}

void Dictionary::AddName(const std::string& name)
{
    const auto found = nameToIndex.find(name);
    if (found != nameToIndex.end() && found->second != 0)
        return;
    const uint32_t index = static_cast<uint32_t>(indexToName.size()) + 1;
    nameToIndex[name] = index;
    indexToName[index] = name;
}

uint32_t Dictionary::GetIndex(const std::string& name) const
{
    const auto found = nameToIndex.find(name);
    return found == nameToIndex.end() ? 0 : found->second;
}

const std::string& Dictionary::GetName(uint32_t index) const
{
    // Never freed, so the returned reference stays valid even while other statics are being
    // destroyed.
    static const std::string* const empty = new std::string;
    const auto found = indexToName.find(index);
    return found == indexToName.end() ? *empty : found->second;
}

void Dictionary::Clear()
{
    version = 0;
    nameToIndex.clear();
    indexToName.clear();
}

void Dictionary::AddVectorNames(const std::string& name)
{
    // On an empty table these take the numbers 1, 2 and 3.
    AddName("vector :  X " + name);
    AddName("vector :  Y " + name);
    AddName("vector :  Z " + name);
}

void Dictionary::AddBooleanName(const std::string& name)
{
    AddName("boolean : " + name);
}

} // namespace HSM
