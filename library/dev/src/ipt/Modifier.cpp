/*
 * Tells whether named modifiers are active and keeps ordered sets of them. A set stores plain
 * pointers: GetOrCreate allocates members and Clear deletes them, while Add and AddFromList only
 * borrow existing ones. Names are compared exactly, including case.
 */
#include "library/dev/src/ipt/Modifier.h"

#include <algorithm>

#include "library/dev/src/ipt/Control.h"

namespace IPT {

Modifier& Modifier::GetEmpty()
{
    // Allocated once and never deleted, so the reference stays valid during static destruction
    // too.
    static Modifier* const empty = new Modifier("Empty");
    return *empty;
}

bool Modifier::IsActive() const
{
    return std::any_of(controls.begin(), controls.end(), [](const BinaryControl_ABC* c) { return c->IsOn(); });
}

bool ModifierManager::Has(const std::string& name) const
{
    return std::any_of(modifiers.begin(), modifiers.end(), [&name](const Modifier* m) { return m->GetName() == name; });
}

Modifier& ModifierManager::Find(const std::string& name) const
{
    for (Modifier* const modifier : modifiers)
        if (modifier->GetName() == name)
            return *modifier;
    return Modifier::GetEmpty();
}

Modifier& ModifierManager::GetOrCreate(const std::string& name)
{
    if (Has(name))
        return Find(name);
    // Only the exact name "ANY" gives the always active kind; "any" makes a plain modifier,
    // inactive until it gets controls.
    Modifier* const modifier = name == ModifierAny::kName ? new ModifierAny : new Modifier(name);
    modifiers.push_back(modifier);
    return *modifier;
}

void ModifierManager::Add(Modifier& modifier)
{
    if (!Contains(modifier))
        modifiers.push_back(&modifier);
}

bool ModifierManager::Contains(const Modifier& modifier) const
{
    return std::find(modifiers.begin(), modifiers.end(), &modifier) != modifiers.end();
}

std::vector<std::string> ModifierManager::SplitList(const std::string& list)
{
    std::vector<std::string> names;
    if (list.empty())
        return names;
    std::string::size_type start = 0;
    for (;;) {
        // "A,,B" gives A, an empty name and B, and "A," ends with an empty name. There start
        // equals the length, where substr still validly returns an empty string.
        const std::string::size_type comma = list.find(',', start);
        names.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return names;
        start = comma + 1;
    }
}

void ModifierManager::AddFromList(const std::string& list, const ModifierManager& source)
{
    // Has is asked first because Find would hand back the shared Empty modifier for an unknown
    // name.
    for (const std::string& name : SplitList(list))
        if (source.Has(name))
            Add(source.Find(name));
}

std::string ModifierManager::ToString() const
{
    std::string text;
    for (std::size_t i = 0; i < modifiers.size(); ++i)
        text += (i == 0 ? "" : ",") + modifiers[i]->GetName();
    return text;
}

void ModifierManager::Clear()
{
    // Sets that borrowed these members must Forget them too, or they keep dangling pointers.
    for (Modifier* const modifier : modifiers)
        delete modifier;
    modifiers.clear();
}

Modifier* ModifierManager::FindModifierOfControl(const BinaryControl_ABC& control) const
{
    for (Modifier* const modifier : modifiers) {
        const std::vector<BinaryControl_ABC*>& controls = modifier->GetControls();
        if (std::find(controls.begin(), controls.end(), &control) != controls.end())
            return modifier;
    }
    return nullptr;
}

} // namespace IPT
