#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace GUI {

// The text of a line edit. Plain, the primary string is the text; protected,
// each unit lives scrambled as two halves (primary and second string), so
// a password never sits whole in memory. Lengths and positions count units.
class ProtectedString
{
public:
    explicit ProtectedString(bool isProtected = false) : isProtected(isProtected) {}

    uint32_t Length() const { return uint32_t(primary.size()); }
    bool IsEmpty() const { return primary.empty(); }
    bool IsProtected() const { return isProtected; }
    void Assign(const ProtectedString& other);
    // On scrambles the text; off empties it.
    void SetProtected(bool value);
    void Fill(const std::u16string& text);
    // Positions beyond the end append.
    void Insert(std::size_t position, const std::u16string& text);
    void InsertChar(std::size_t position, char16_t unit);
    void Erase(std::size_t position, std::size_t count);
    void Clear();
    // The first units, in the same form.
    ProtectedString Prefix(std::size_t count) const;

    // Plain: the text; protected: the first half of each unit.
    const std::u16string& GetPrimary() const { return primary; }
    // The real text, joined from the halves when protected.
    std::u16string GetText() const;
    const std::string& ToUtf8() const;
    // Compares the texts, not their (randomly) scrambled forms.
    bool HasSameText(const ProtectedString& other) const;

private:
    void Changed() { utf8Stale = true; }

    std::u16string primary;
    std::u16string second;
    mutable std::string utf8;
    mutable bool utf8Stale = false;
    bool isProtected;
};

} // namespace GUI
