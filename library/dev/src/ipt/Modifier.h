#pragma once

#include <string>
#include <vector>

namespace IPT {

class BinaryControl_ABC;

// A named set of binary controls (the two Shift keys), active while any of
// them is on.
class Modifier
{
public:
    explicit Modifier(const std::string& name) : name(name) {}
    virtual ~Modifier() = default;
    Modifier(const Modifier&) = delete;
    Modifier& operator=(const Modifier&) = delete;

    // The static modifier "Empty": no controls, never active.
    static Modifier& GetEmpty();

    virtual bool IsActive() const;
    virtual std::string GetName() const { return name; }

    void AddControl(BinaryControl_ABC& control) { controls.push_back(&control); }
    const std::vector<BinaryControl_ABC*>& GetControls() const { return controls; }

private:
    std::string name;
    std::vector<BinaryControl_ABC*> controls;
};

// "ANY": no controls, always active.
class ModifierAny : public Modifier
{
public:
    static constexpr const char* kName = "ANY";

    ModifierAny() : Modifier(kName) {}
    bool IsActive() const override { return true; }
};

// An ordered set of modifiers without duplicates. Only the device manager's
// global set owns its members (and frees them with Clear); the others refer
// to members of the global set.
class ModifierManager
{
public:
    bool Has(const std::string& name) const;
    // "Empty" when no member has the name.
    Modifier& Find(const std::string& name) const;
    Modifier& GetOrCreate(const std::string& name);
    void Add(Modifier& modifier);
    bool Contains(const Modifier& modifier) const;
    // A comma-separated list ("SHFT,ALT,CTRL"), names untrimmed; names the
    // source does not have are left out.
    void AddFromList(const std::string& list, const ModifierManager& source);
    std::string ToString() const;
    // For the owning global set only: destroys the members.
    void Clear();
    // For references: forgets the members.
    void Forget() { modifiers.clear(); }
    // The first member whose controls hold this one, or null.
    Modifier* FindModifierOfControl(const BinaryControl_ABC& control) const;

    bool IsEmpty() const { return modifiers.empty(); }
    const std::vector<Modifier*>& GetModifiers() const { return modifiers; }

    // The names of a list, split at every comma.
    static std::vector<std::string> SplitList(const std::string& list);

private:
    std::vector<Modifier*> modifiers;
};

} // namespace IPT
