// The page image in the widget's texture, and mouse, focus and keys passed
// to the page.
#include <string>
#include <vector>

#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/WindowHandler.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/wdx/tests/support/WebFixture.h"

namespace {

const GUI::XMLVocabulary& Names()
{
    return GUI::XMLVocabulary::Get();
}

class WebDisplayInputTest : public WDXTest::WebFixture
{
protected:
    // The page is written before SetUrl asks for it, and the frame lets the load run. The view
    // pointer is then cached, so a test that replaces or destroys the view must stop using it.
    void SetUp() override
    {
        WebFixture::SetUp();
        widget = MakeWidget();
        Page("page.html", "<title>x</title>");
        widget->SetUrl("page.html");
        Frame();
        view = widget->GetWebView();
    }

    // Only the widget's sizes change here; the view and its texture follow at the next Draw.
    void Resize(uint32_t width, uint32_t height)
    {
        widget->SetMinimumSize(width, height);
        widget->SetClampedWidth(width);
        widget->SetClampedHeight(height);
    }

    // Returns the input recorded since the last call: it copies from index "seen" to the end, then
    // moves "seen" up. After eight events in the mouse test, the next call returns the ninth
    // alone.
    std::vector<std::string> TakeInput()
    {
        std::vector<std::string> input(view->GetInput().begin() + static_cast<std::ptrdiff_t>(seen),
                                       view->GetInput().end());
        seen = view->GetInput().size();
        return input;
    }

    WDX::WebDisplay* widget = nullptr;
    WebEngine::WebView* view = nullptr;
    std::size_t seen = 0;
};

TEST_F(WebDisplayInputTest, TextureFollowsTheWidgetSize)
{
    Resize(400, 300);
    widget->Draw();
    EXPECT_EQ(view->GetWidth(), 400);
    EXPECT_EQ(view->GetHeight(), 300);
    ASSERT_NE(widget->GetPageTexture(), nullptr);
    EXPECT_EQ(widget->GetPageTexture()->GetWidth(), 400u);
    // The pointer is kept to show that an unchanged size reuses the same texture object. The
    // resize count is a baseline, because the view may have been resized before this point.
    const DPY::AbstractTexture* const first = widget->GetDisplayTexture();
    const int resizes = view->GetResizeCount();

    widget->Draw();
    EXPECT_EQ(widget->GetDisplayTexture(), first) << "same size, same texture";
    EXPECT_EQ(view->GetResizeCount(), resizes);

    // A change of width alone is enough for a new size, and it costs exactly one more resize of
    // the view.
    Resize(500, 300);
    widget->Draw();
    EXPECT_EQ(view->GetWidth(), 500);
    EXPECT_EQ(view->GetResizeCount(), resizes + 1);
    ASSERT_NE(widget->GetPageTexture(), nullptr);
    EXPECT_EQ(widget->GetPageTexture()->GetWidth(), 500u);
    EXPECT_EQ(widget->GetPageTexture()->GetHeight(), 300u);
}

TEST_F(WebDisplayInputTest, ForcedBackgroundIsScriptedAtEveryRender)
{
    Resize(2, 2);
    widget->SetBackground("red");
    widget->Draw();
    EXPECT_EQ(view->GetScripts().back(), "document.body.style.backgroundColor = 'red'");
    EXPECT_FALSE(view->isDirty());
    // The first draw left the page clean, so a second draw has nothing to render and must not run
    // the colour script again.
    const std::size_t scripts = view->GetScripts().size();
    widget->Draw();
    EXPECT_EQ(view->GetScripts().size(), scripts) << "rendered only when the page changed";
}

TEST_F(WebDisplayInputTest, MouseReachesThePage)
{
    Resize(300, 100);
    widget->Draw();
    widget->CallXYMouseButton(Names().pressedSignal, 5, 5, 0);
    widget->CallXYMouseButton(Names().pressedSignal, 5, 5, 2);
    widget->CallXYMouseButton(Names().releasedSignal, 5, 5, 1);
    widget->CallXYMouseButton(Names().doubleClickedSignal, 5, 5, 1);
    widget->CallXYMouseButton(Names().mouseWheelSignal, 0, 0, 1);
    widget->CallXY(Names().mouseMoveSignal, 10, 7);
    // The whole list is compared, so order counts as well as content. A wheel step of 1 reaches
    // the page as -2.
    EXPECT_EQ(TakeInput(), (std::vector<std::string>{"down 0", "up 1", "down 1", "up 1", "down 1", "up 1",
                                                     "wheel -2", "move 10 7"}));

    GUI::WindowHandler* const gui = GUI::WindowHandler::GetInstance();
    // In right-to-left mode x is mirrored over the widget's width: 300 - 10 = 290, while y stays
    // 7.
    gui->SetRightToLeft(true);
    widget->CallXY(Names().mouseMoveSignal, 10, 7);
    EXPECT_EQ(TakeInput(), (std::vector<std::string>{"move 290 7"}));
    // The flag was set on a shared instance; releasing it keeps right-to-left mode out of later
    // tests. The gui pointer must not be used after this.
    GUI::WindowHandler::ReleaseInstance();
}

TEST_F(WebDisplayInputTest, KeysGoToThePageInTextMode)
{
    int entered = 0;
    widget->Connect(Names().enterTextModeSignal, [&entered](GUI::Widget*) { ++entered; });
    // Text mode starts within this call, but its signal is only queued, so a listener hears of it
    // one frame later.
    widget->Call(Names().focusGrabSignal);
    ASSERT_TRUE(widget->IsInTextMode());
    EXPECT_EQ(entered, 0) << "emitted at the next compute";
    Frame();
    EXPECT_EQ(entered, 1);

    // The result tells whether the key was consumed, not whether the page got it: the third call
    // returns false, yet its "key 257 65 7" is in the page's input.
    EXPECT_TRUE(WDX::WebDisplay::HandleKey(65, 7, 0, widget));
    EXPECT_TRUE(WDX::WebDisplay::HandleKey('a', 0, 1, widget));
    EXPECT_FALSE(WDX::WebDisplay::HandleKey(65, 7, 5, widget));
    EXPECT_EQ(TakeInput(), (std::vector<std::string>{"key 256 65 7", "key 258 97 1", "key 257 65 7"}));

    // 27 is Escape: it ends text mode, is reported as not consumed and leaves no entry in the
    // page's input.
    EXPECT_FALSE(WDX::WebDisplay::HandleKey(27, 0, 0, widget)) << "Escape keeps its meaning";
    EXPECT_FALSE(widget->IsInTextMode());
    EXPECT_TRUE(TakeInput().empty());

    // Focus can start text mode again after Escape, and losing focus ends it too.
    widget->Call(Names().focusGrabSignal);
    widget->Call(Names().focusLoseSignal);
    EXPECT_FALSE(widget->IsInTextMode());
}

TEST_F(WebDisplayInputTest, WithoutAutoFocusTheTextCursorDecides)
{
    Run("web:EnableAutoFocus(false)");
    widget->Call(Names().focusGrabSignal);
    EXPECT_FALSE(widget->IsInTextMode()) << "focus does not start it";
    // With auto focus off, the mouse release decides by the last cursor kind the page reported: 1
    // starts text mode, 13 ends it.
    widget->onChangeCursor(1);
    widget->CallXYMouseButton(Names().releasedSignal, 1, 1, 0);
    EXPECT_TRUE(widget->IsInTextMode());
    widget->onChangeCursor(13);
    widget->CallXYMouseButton(Names().releasedSignal, 1, 1, 0);
    EXPECT_FALSE(widget->IsInTextMode());
    EXPECT_EQ(widget->GetCursorKind(), 0) << "leaving text mode resets the cursor";
    // The mouse leaving the widget resets the cursor kind as well, here without text mode being
    // involved.
    widget->onChangeCursor(2);
    widget->Call(Names().mouseLeaveSignal);
    EXPECT_EQ(widget->GetCursorKind(), 0);
}

TEST_F(WebDisplayInputTest, WithSelectionDisabledTextModeNeverStarts)
{
    // Three ways in are tried in turn: a click with cursor kind 1, a focus grab with auto focus
    // on, and a keyboard focus request from the page. None may get past disabled selection.
    Run("web:EnableSelection(false) web:EnableAutoFocus(false)");
    widget->onChangeCursor(1);
    widget->CallXYMouseButton(Names().releasedSignal, 1, 1, 0);
    EXPECT_FALSE(widget->IsInTextMode());
    Run("web:EnableAutoFocus(true)");
    widget->Call(Names().focusGrabSignal);
    EXPECT_FALSE(widget->IsInTextMode());
    widget->onChangeKeyboardFocus(true);
    EXPECT_FALSE(widget->IsFocused());
}

TEST_F(WebDisplayInputTest, DestroyedInTextModeDropsItsQueuedSignals)
{
    widget->Call(Names().focusGrabSignal);
    ASSERT_TRUE(widget->IsInTextMode());
    // The one queued signal is the text mode signal from the grab above; it refers to the widget
    // and must not outlive it.
    ASSERT_EQ(Processor()->GetQueuedSignalCount(), 1u);
    // After this call both widget and view are stale pointers. The frame that follows must run
    // without reaching the destroyed widget.
    Forget(widget);
    EXPECT_EQ(Processor()->GetQueuedSignalCount(), 0u);
    Frame();
}

TEST_F(WebDisplayInputTest, WithoutViewInputIsIgnored)
{
    // This widget was never given an address, so it has no view. The calls must return without
    // one, the key still counts as consumed, and drawing makes no page texture.
    WDX::WebDisplay* const empty = MakeWidget("empty");
    empty->CallXYMouseButton(Names().pressedSignal, 1, 1, 0);
    empty->CallXY(Names().mouseMoveSignal, 1, 1);
    empty->CallXYMouseButton(Names().mouseWheelSignal, 0, 0, 3);
    EXPECT_TRUE(WDX::WebDisplay::HandleKey(65, 0, 0, empty));
    empty->Draw();
    EXPECT_EQ(empty->GetPageTexture(), nullptr);
}

} // namespace
