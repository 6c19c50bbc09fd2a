/*
 * Checks the clipboard and key-state functions the way a text box would use them. One helper
 * copies and one pastes, each walking the full sequence of opening the clipboard, moving a block
 * and closing it again. The fixture switches to the scripted clipboard, whose stored text and
 * failure switches the tests read and set directly. The last test turns scripting off and sends
 * text through SDL, so it has to initialize the window layer first.
 */
#include "platform/window/Clipboard.h"

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/winconst/WinConstants.h"

namespace {

// Copies the way a text box does: empty, allocate, fill, hand over.
bool CopyUnits(const std::u16string& units)
{
    if (!WND::OpenClipboard(0))
        return false;
    WND::EmptyClipboard();
    // One unit more than the text, for the zero that PasteUnits stops at: "kept" asks for (4 + 1)
    // * 2 = 10 bytes.
    WND::GlobalHandle block = WND::GlobalAlloc(WND::GMEM_DDESHARE, (units.size() + 1) * 2);
    bool handed = false;
    if (block) {
        std::memcpy(WND::GlobalLock(block), units.data(), units.size() * 2);
        WND::GlobalUnlock(block);
        handed = WND::SetClipboardData(WND::CF_UNICODETEXT, block) != nullptr;
    }
    // Also reached when the allocation failed, so a failed copy does not leave the clipboard held.
    WND::CloseClipboard();
    return handed;
}

std::u16string PasteUnits()
{
    std::u16string units;
    // No text and a clipboard that cannot be opened both give an empty string.
    if (!WND::IsClipboardFormatAvailable(WND::CF_UNICODETEXT) || !WND::OpenClipboard(0))
        return units;
    if (WND::GlobalHandle block = WND::GetClipboardData(WND::CF_UNICODETEXT)) {
        const char16_t* text = static_cast<const char16_t*>(WND::GlobalLock(block));
        for (; *text; ++text)
            units.push_back(*text);
        WND::GlobalUnlock(block);
    }
    WND::CloseClipboard();
    return units;
}

class ClipboardTest : public ::testing::Test
{
protected:
    void SetUp() override { WND::SetClipboardScripted(true); }
    void TearDown() override { WND::SetClipboardScripted(false); }
};

TEST_F(ClipboardTest, ScriptedTextRoundTripsAndFailuresLeaveItAsTheSwitchesSay)
{
    // The last character lies beyond 16 bits and takes a surrogate pair, so these four characters
    // are five units.
    const std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_TRUE(CopyUnits(text));
    EXPECT_EQ(WND::GetScriptedClipboard().text, text);
    EXPECT_EQ(PasteUnits(), text);

    // A failed allocation leaves the clipboard emptied.
    WND::GetScriptedClipboard().allocationFails = true;
    // CopyUnits empties the clipboard before it allocates, which is why the earlier text is lost
    // too.
    EXPECT_FALSE(CopyUnits(u"lost"));
    EXPECT_FALSE(WND::IsClipboardFormatAvailable(WND::CF_UNICODETEXT));
    WND::GetScriptedClipboard().allocationFails = false;

    // A clipboard that cannot be opened keeps what it has.
    CopyUnits(u"kept");
    WND::GetScriptedClipboard().openFails = true;
    EXPECT_FALSE(CopyUnits(u"other"));
    EXPECT_EQ(WND::GetScriptedClipboard().text, u"kept");
    EXPECT_EQ(PasteUnits(), u"");
    WND::GetScriptedClipboard().openFails = false;

    // Text stops at its first zero; other formats are never there.
    WND::GetScriptedClipboard().text = std::u16string(u"ab\0cd", 5);
    EXPECT_EQ(PasteUnits(), u"ab");
    EXPECT_FALSE(WND::IsClipboardFormatAvailable(1));
}

TEST_F(ClipboardTest, OneThreadAtATimeHoldsTheClipboard)
{
    ASSERT_TRUE(WND::OpenClipboard(0));
    bool otherOpened = true;
    bool otherEmptied = true;
    // The other thread is joined before this one closes the clipboard, so both its calls meet a
    // held clipboard. The flags start as true, so each has to be set to false by its call.
    std::thread other([&] {
        otherOpened = WND::OpenClipboard(0);
        otherEmptied = WND::EmptyClipboard();
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherEmptied);
    EXPECT_TRUE(WND::CloseClipboard());
    EXPECT_FALSE(WND::CloseClipboard());
    // Data operations need the clipboard open.
    EXPECT_EQ(WND::GetClipboardData(WND::CF_UNICODETEXT), nullptr);
}

TEST(KeyStateTest, TheTableReportsTheHighBitWhileAKeyIsDown)
{
    WND::ClearKeyStates();
    EXPECT_EQ(WND::GetKeyState(WIN::VK_SHIFT), 0);
    WND::SetKeyDown(WIN::VK_SHIFT, true);
    EXPECT_TRUE(WND::GetKeyState(WIN::VK_SHIFT) & 0x8000);
    EXPECT_EQ(WND::GetKeyState(WIN::VK_CONTROL), 0);
    WND::SetKeyDown(WIN::VK_SHIFT, false);
    EXPECT_EQ(WND::GetKeyState(WIN::VK_SHIFT), 0);
    // Out-of-range keys are never down.
    WND::SetKeyDown(300, true);
    EXPECT_EQ(WND::GetKeyState(300), 0);
    EXPECT_EQ(WND::GetKeyState(-1), 0);
}

TEST(PlatformClipboardTest, TextReachesTheSdlClipboardAsUtf8AndComesBack)
{
    // This test does not use the fixture, so it selects the platform clipboard itself.
    WND::SetClipboardScripted(false);
    ASSERT_TRUE(WND::Initialize()) << WND::GetLastError();
    const std::u16string text = u"caf\u00e9 \U0001F600";
    ASSERT_TRUE(CopyUnits(text)) << WND::GetLastError();
    EXPECT_EQ(PasteUnits(), text);
}

} // namespace
