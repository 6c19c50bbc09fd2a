#include "library/dev/src/sys/Bidi.h"

#include <fribidi.h>

#include "library/dev/src/sys/Unicode.h"

namespace SYS {

namespace {

// Working storage reused between calls (lines are laid out every frame); one
// set per thread keeps the functions safe off the loop thread too.
struct BidiBuffers
{
    std::vector<FriBidiChar> codePoints;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> levels;
    std::vector<FriBidiArabicProp> joining;
    std::vector<FriBidiStrIndex> map;
    std::vector<char> utf8;
};

BidiBuffers& Buffers()
{
    thread_local BidiBuffers buffers;
    return buffers;
}

// Code points of the text, with their bidi and bracket types; the count.
FriBidiStrIndex Analyse(const std::u16string& text, BidiBuffers& buffers)
{
    const std::string utf8 = Unicode::ToUtf8(text);
    buffers.codePoints.resize(utf8.size() + 1);
    const FriBidiStrIndex count = fribidi_charset_to_unicode(
        FRIBIDI_CHAR_SET_UTF8, utf8.data(), static_cast<FriBidiStrIndex>(utf8.size()), buffers.codePoints.data());
    buffers.codePoints.resize(count);
    buffers.types.resize(count);
    buffers.brackets.resize(count);
    fribidi_get_bidi_types(buffers.codePoints.data(), count, buffers.types.data());
    fribidi_get_bracket_types(buffers.codePoints.data(), count, buffers.types.data(), buffers.brackets.data());
    return count;
}

std::u16string ToWide(const FriBidiChar* codePoints, FriBidiStrIndex count, BidiBuffers& buffers)
{
    buffers.utf8.resize(static_cast<std::size_t>(count) * 6 + 1);
    const FriBidiStrIndex bytes =
        fribidi_unicode_to_charset(FRIBIDI_CHAR_SET_UTF8, codePoints, count, buffers.utf8.data());
    std::u16string wide;
    Unicode::Utf8ToWide(std::string(buffers.utf8.data(), bytes), wide);
    return wide;
}

} // namespace

void BidiReorder(const std::u16string& text, int baseDirection, std::u16string& visual,
                 std::vector<int32_t>& indexMap, std::vector<uint8_t>& levels)
{
    visual.clear();
    indexMap.clear();
    levels.clear();
    if (text.empty())
        return;

    BidiBuffers& buffers = Buffers();
    const FriBidiStrIndex count = Analyse(text, buffers);
    FriBidiParType direction = baseDirection == 0   ? FRIBIDI_PAR_RTL
                               : baseDirection == 1 ? FRIBIDI_PAR_LTR
                                                    : FRIBIDI_PAR_ON;
    buffers.levels.resize(count);
    if (fribidi_get_par_embedding_levels_ex(buffers.types.data(), buffers.brackets.data(), count, &direction,
                                            buffers.levels.data()) == 0)
        return;

    buffers.joining.resize(count);
    fribidi_get_joining_types(buffers.codePoints.data(), count, buffers.joining.data());
    fribidi_join_arabic(buffers.types.data(), count, buffers.levels.data(), buffers.joining.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, buffers.levels.data(), count, buffers.joining.data(), buffers.codePoints.data());

    buffers.map.resize(count);
    for (FriBidiStrIndex i = 0; i < count; ++i)
        buffers.map[i] = i;
    if (fribidi_reorder_line(flags, buffers.types.data(), count, 0, direction, buffers.levels.data(),
                             buffers.codePoints.data(), buffers.map.data()) == 0)
        return;

    visual = ToWide(buffers.codePoints.data(), count, buffers);
    indexMap.assign(buffers.map.begin(), buffers.map.end());
    levels.reserve(count);
    for (const FriBidiStrIndex logical : buffers.map)
        levels.push_back(static_cast<uint8_t>(buffers.levels[logical]));
}

void BidiSplitRuns(const std::u16string& text, std::vector<std::u16string>& runs)
{
    if (text.empty()) {
        runs.clear();
        return;
    }
    BidiBuffers& buffers = Buffers();
    const FriBidiStrIndex count = Analyse(text, buffers);
    FriBidiParType direction = fribidi_get_par_direction(buffers.types.data(), count);
    buffers.levels.resize(count);
    if (fribidi_get_par_embedding_levels_ex(buffers.types.data(), buffers.brackets.data(), count, &direction,
                                            buffers.levels.data()) == 0)
        return;

    FriBidiStrIndex runStart = 0;
    for (FriBidiStrIndex i = 1; i <= count; ++i)
        if (i == count || buffers.levels[i] != buffers.levels[runStart]) {
            runs.push_back(ToWide(buffers.codePoints.data() + runStart, i - runStart, buffers));
            runStart = i;
        }
}

} // namespace SYS
