/*
 * Translates between "|"-joined alignment names and one code an axis, and tells which spacer size
 * types grow. The names come from the shared XMLVocabulary, so reading and writing use the same
 * words.
 */
#include "library/dev/src/gui/Alignment.h"

#include <string_view>

#include "library/dev/src/gui/XMLVocabulary.h"

namespace GUI {

namespace {

void ApplyAlignmentName(std::string_view piece, AlignmentCodes& codes)
{
    const XMLVocabulary& words = XMLVocabulary::Get();
    if (piece == words.alignLeft) {
        codes.horizontal = 1;
    } else if (piece == words.alignTop) {
        codes.vertical = 1;
    } else if (piece == words.alignCenter) {
        // The one name that sets both axes; a later name can still replace either of them.
        codes.horizontal = 2;
        codes.vertical = 2;
    } else if (piece == words.alignHCenter) {
        codes.horizontal = 2;
    } else if (piece == words.alignVCenter) {
        codes.vertical = 2;
    } else if (piece == words.alignRight) {
        codes.horizontal = 3;
    } else if (piece == words.alignBottom) {
        codes.vertical = 3;
    }
}

} // namespace

AlignmentCodes ParseAlignment(const std::string& text)
{
    AlignmentCodes codes;
    const std::string_view whole(text);
    std::size_t start = 0;
    // The bound includes the size so that the last piece is handled like the others: for "a|b" the
    // starts are 0 and 2, then 4 ends the loop. Empty pieces, as in "a||b", are skipped.
    while (start <= whole.size()) {
        std::size_t end = whole.find('|', start);
        if (end == std::string_view::npos)
            end = whole.size();
        if (end > start)
            ApplyAlignmentName(whole.substr(start, end - start), codes);
        start = end + 1;
    }
    return codes;
}

// Centre on both axes is written as two names, not as alignCenter; ParseAlignment reads them back
// to the same codes.
std::string AlignmentToString(int32_t horizontal, int32_t vertical)
{
    const XMLVocabulary& words = XMLVocabulary::Get();
    std::string text;
    switch (horizontal) {
    case 1:
        text = words.alignLeft;
        break;
    case 2:
        text = words.alignHCenter;
        break;
    case 3:
        text = words.alignRight;
        break;
    default:
        break;
    }
    const std::string* verticalName = nullptr;
    switch (vertical) {
    case 1:
        verticalName = &words.alignTop;
        break;
    case 2:
        verticalName = &words.alignVCenter;
        break;
    case 3:
        verticalName = &words.alignBottom;
        break;
    default:
        // Returns before the separator is added, so a lone horizontal name has no trailing "|".
        return text;
    }
    if (!text.empty())
        text += '|';
    return text + *verticalName;
}

// Tests for the two exceptions, so a name it does not know counts as growing.
bool IsGrowingSizeType(const std::string& text)
{
    const XMLVocabulary& words = XMLVocabulary::Get();
    return text != words.sizeFixed && text != words.sizeMaximum;
}

} // namespace GUI
