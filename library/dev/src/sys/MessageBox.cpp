/*
 * Reports a message to the log first and then in a dialog, with standard error as the fallback
 * when the dialog cannot be shown. The four message functions differ in log level and icon but
 * share ShowBox, which converts the text to UTF-8 and obeys one atomic switch. The fatal variant
 * and the out-of-memory handler finish by ending the process; the latter bypasses both the log and
 * the string helpers.
 */
#include "library/dev/src/sys/MessageBox.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/msgbox/MsgBox.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/LoopHandler.h"

#ifndef LUMEN_PRODUCT_NAME
#define LUMEN_PRODUCT_NAME "LumenfieldPark"
#endif

namespace SYS {

namespace {

std::atomic<bool> boxesEnabled{true};

// Length of the UTF-8 sequence starting at s[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(const std::string& s, std::size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    uint32_t codePoint = 0;
    if (c < 0x80)
        return 1;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
    // characters.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        codePoint = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        codePoint = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (cc & 0x3F);
    }
    // An overlong form spends more bytes than its code point needs; two-byte ones were already
    // excluded by the lead byte range.
    const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (overlong || surrogate || codePoint > 0x10FFFF)
        return 0;
    return length;
}

bool IsValidUtf8(const std::string& s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Text that is not UTF-8 is taken byte by byte as Latin-1.
std::string ToBoxText(const std::string& s)
{
    if (IsValidUtf8(s))
        return s;
    std::string out;
    // At worst every byte becomes two.
    out.reserve(s.size() * 2);
    for (const char ch : s) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Latin-1 byte values equal their code points, so two bytes suffice: 0xE9 becomes C3
            // A9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

void ShowBox(const std::string& caption, const std::string& text, MsgBox::Icon icon, const log4cxx::LevelPtr& level)
{
    // Disabled boxes also skip the standard error fallback below; the caller has already logged
    // the message.
    if (!boxesEnabled.load())
        return;
    if (MsgBox::Show(ToBoxText(caption).c_str(), ToBoxText(text).c_str(), icon))
        return;
    // No display to show it on: the user still sees it on the terminal, once.
    if (Log::ReachesStandardError(SysLogger(), level))
        return;
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

// "%s: %s" would cut a text longer than the shared format buffer (the help
// text): such a text goes line by line, the title before its first line.
bool FitsOneLogLine(const std::string& title, const std::string& text)
{
    // The 2 is for ": ", and the strict comparison leaves room for the terminating zero.
    return title.size() + 2 + text.size() < Log::kLeastFormatBufferCapacity;
}

// Splits at LF and drops a CR before it. The result has at least one element, which SYS_LOG_BOX
// relies on when it reads lines[0].
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;) {
        std::string::size_type end = text.find('\n', start);
        const bool last = end == std::string::npos;
        if (last)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The empty piece after a final line break is dropped, while blank lines in between stay:
        // "a\n\nb\n" gives "a", "" and "b". Empty text still yields one empty line.
        if (!last || !line.empty() || lines.empty())
            lines.push_back(std::move(line));
        if (last)
            return lines;
        start = end + 1;
    }
}

} // namespace

// A macro so that every line keeps the location of the box function itself.
#define SYS_LOG_BOX(LOG, title, text)                                        \
    do {                                                                     \
        if (FitsOneLogLine(title, text)) {                                   \
            LOG(SysLogger(), "Log", "%s: %s", (title).c_str(), (text).c_str());   \
            break;                                                           \
        }                                                                    \
        const std::vector<std::string> lines = LinesOf(text);                \
        LOG(SysLogger(), "Log", "%s: %s", (title).c_str(), lines[0].c_str());     \
        for (std::size_t i = 1; i < lines.size(); ++i)                       \
            LOG(SysLogger(), "Log", "%s", lines[i].c_str());                      \
    } while (0)

void MessageBox(const std::string& title, const std::string& text)
{
    SYS_LOG_BOX(SYS_LOG_INFO, title, text);
    ShowBox(title, text, MsgBox::Icon::None, log4cxx::Level::getInfo());
}

void MessageBoxWarning(const std::string& title, const std::string& text)
{
    (void)title; // the box is always captioned "Warning"
    // The log gets the same fixed caption as the box, so both show the same title.
    SYS_LOG_BOX(SYS_LOG_WARN, std::string("Warning"), text);
    ShowBox("Warning", text, MsgBox::Icon::Warning, log4cxx::Level::getWarn());
}

void MessageBoxError(const std::string& title, const std::string& text)
{
    SYS_LOG_BOX(SYS_LOG_ERROR, title, text);
    ShowBox(title, text, MsgBox::Icon::Error, log4cxx::Level::getError());
}

void MessageBoxFatal(const std::string& title, const std::string& text)
{
    SYS_LOG_BOX(SYS_LOG_FATAL, title, text);
    ShowBox(title, text, MsgBox::Icon::Error, log4cxx::Level::getFatal());
    // The function is declared noreturn, so this call must not come back.
    FastExit(69);
}

#undef SYS_LOG_BOX

void DisableMessageBoxes()
{
    boxesEnabled.store(false);
}

void EnableMessageBoxes()
{
    boxesEnabled.store(true);
}

bool AreMessageBoxesEnabled()
{
    return boxesEnabled.load();
}

// Uses fixed text and a stack buffer instead of ShowBox and the logger, whose std::string work
// would need the heap. With boxes disabled the apology is not printed, but the line with the value
// still is.
void OutOfMemoryHandler(uint32_t value)
{
    static const char* const text = "Sorry, the system ran out of memory !\r\nProgram will exit now...";
    // Nothing here allocates: the heap is what just failed.
    if (boxesEnabled.load() && !MsgBox::Show(LUMEN_PRODUCT_NAME, text, MsgBox::Icon::Error)) {
        std::fputs(text, stderr);
        std::fputs("\n", stderr);
    }
    char line[32];
    // The longest result is 19 characters of text, 8 hex digits and CR LF, 29 in all, so it fits
    // in 32 with its terminator.
    std::snprintf(line, sizeof line, "Out of Memory at 0x%.8X\r\n", static_cast<unsigned>(value));
    std::fputs(line, stderr);
    std::fflush(stderr);
    FastExit(70);
}

} // namespace SYS
