/*
 * Holds an editable text either plain or as two scrambled halves, with a UTF-8 copy cached beside
 * it. Edits touch both halves at the same positions, so they stay equally long, and then mark the
 * copy stale. ToUtf8 rebuilds it on demand from GetText, which joins the halves first.
 */
#include "library/dev/src/gui/ProtectedString.h"

#include <algorithm>

#include "library/dev/src/sys/Scrambler.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

void ProtectedString::Assign(const ProtectedString& other)
{
    primary = other.primary;
    second = other.second;
    isProtected = other.isProtected;
    // A stale copy in the source is refreshed by this call too.
    utf8 = other.ToUtf8();
    utf8Stale = false;
}

void ProtectedString::SetProtected(bool value)
{
    if (value == isProtected)
        return;
    isProtected = value;
    if (value) {
        // Copied because the call below writes to primary while it reads the text.
        const std::u16string text = primary;
        SYS::ScrambleToHalves(text, primary, second);
    } else {
        primary.clear();
        second.clear();
    }
    Changed();
}

void ProtectedString::Fill(const std::u16string& text)
{
    if (isProtected) {
        SYS::ScrambleToHalves(text, primary, second);
    } else {
        primary = text;
        second.clear();
    }
    Changed();
}

void ProtectedString::Insert(std::size_t position, const std::u16string& text)
{
    // insert throws for a position past the end; in a text of 3 units, 9 becomes 3.
    position = std::min(position, primary.size());
    if (isProtected) {
        std::u16string a, b;
        SYS::ScrambleToHalves(text, a, b);
        primary.insert(position, a);
        second.insert(position, b);
    } else {
        primary.insert(position, text);
    }
    Changed();
}

void ProtectedString::InsertChar(std::size_t position, char16_t unit)
{
    Insert(position, std::u16string(1, unit));
}

void ProtectedString::Erase(std::size_t position, std::size_t count)
{
    // erase would throw beyond the end; a count that is too large is cut to what is left.
    if (position >= primary.size())
        return;
    primary.erase(position, count);
    if (isProtected)
        second.erase(position, count);
    Changed();
}

void ProtectedString::Clear()
{
    primary.clear();
    second.clear();
    Changed();
}

ProtectedString ProtectedString::Prefix(std::size_t count) const
{
    ProtectedString prefix(isProtected);
    prefix.primary = primary.substr(0, count);
    if (isProtected)
        prefix.second = second.substr(0, count);
    // A new object's copy is empty but marked fresh, so without this ToUtf8 would return no text.
    prefix.utf8Stale = true;
    return prefix;
}

std::u16string ProtectedString::GetText() const
{
    if (!isProtected)
        return primary;
    return SYS::UnscrambleToWide(SYS::JoinHalves(primary, second));
}

const std::string& ProtectedString::ToUtf8() const
{
    if (utf8Stale) {
        utf8 = SYS::Unicode::ToUtf8(GetText());
        utf8Stale = false;
    }
    return utf8;
}

bool ProtectedString::HasSameText(const ProtectedString& other) const
{
    if (!isProtected && !other.isProtected)
        return primary == other.primary;
    // The length test comes first and spares joining halves that cannot match.
    return Length() == other.Length() && GetText() == other.GetText();
}

} // namespace GUI
