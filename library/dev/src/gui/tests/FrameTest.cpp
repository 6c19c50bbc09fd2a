// The frame: state textures, default colours, the shown window, texture
// sets, sizing, its screen-file properties and Lua methods.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/CountingRenderer.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/FrameTextureSet.h"
#include "library/dev/src/gui/TextureHandler.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/gui/tests/support/QuadRecorder.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::Testing::QuadRecorder;

// Named textures of a 64 x 32 sheet, known to the texture handler.
class FrameTest : public GUI::Testing::ScreenFixture
{
protected:
    // The sheet is not square, so a horizontal coordinate divided by the height, or the reverse,
    // gives a wrong number in the tests.
    FrameTest() : sheet("sheet")
    {
        sheet.SetWidth(64);
        sheet.SetHeight(32);
    }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        gui->SetScreenSize(800, 600);
    }
    void TearDown() override
    {
        // The fixture owns the textures that Make creates. Each is unregistered before it is
        // deleted, so the handler never keeps a pointer to freed memory, and this happens before
        // the base class takes its own parts down.
        for (GUI::Texture* texture : made) {
            GUI::TextureHandler::PeekInstance()->UnregisterInternalTexture(texture);
            delete texture;
        }
        ScreenFixture::TearDown();
    }
    // Builds a texture from the sheet's texel (0, 0) to (right, bottom), registers it and keeps it
    // for TearDown to delete. A caller may pass its own kind of properties, whose name and
    // rectangle are overwritten here; otherwise basic ones are made. The rectangle may be larger
    // than the sheet, as the 64 x 64 "Square" is.
    GUI::Texture* Make(const std::string& name, float right, float bottom, GUI::TextureProperties* kind = nullptr)
    {
        GUI::TextureProperties* const properties = kind ? kind : new GUI::BasicTextureProperties;
        properties->SetName(name);
        properties->SetRectangle(0.0f, 0.0f, right, bottom);
        GUI::Texture* const texture = GUI::MakeTexture(&sheet, properties);
        GUI::TextureHandler::PeekInstance()->RegisterInternalTexture(texture);
        made.push_back(texture);
        return texture;
    }
    // Sets the final size directly as well as the minimum, so a frame can be drawn without a
    // layout pass.
    static void Place(GUI::Frame& frame, int32_t x, int32_t y, uint32_t w, uint32_t h)
    {
        frame.SetPosition(x, y);
        frame.SetMinimumSize(w, h);
        frame.SetClampedWidth(w);
        frame.SetClampedHeight(h);
    }

    DPY::CountingTexture sheet;
    std::vector<GUI::Texture*> made;
};

TEST_F(FrameTest, WithoutTextureOnlyAVisibleColourIsDrawnAndTexturesTakeUntintedColours)
{
    QuadRecorder recorder;
    GUI::Frame frame;
    Place(frame, 10, 20, 30, 40);
    // Neither a texture nor a colour has been set, so nothing reaches the recorder.
    frame.Draw();
    EXPECT_TRUE(recorder.quads.empty()) << "no texture, no colour";
    frame.SetEnabledColor(0xFF112233u);
    frame.Draw();
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(recorder.quads[0].colour, 0xFF112233u);
    EXPECT_FLOAT_EQ(recorder.quads[0].Left(), 10.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].Width(), 30.0f);

    GUI::Frame textured;
    Place(textured, 0, 0, 64, 32);
    // Fills the texture the way a style does, which gives way to one the user has set.
    textured.SetDefaultTextureIfNotSetByUser(Make("Knob", 64, 32));
    // Settles the default colours of a textured frame: opaque white when enabled and half grey
    // when disabled, as the two draws below show.
    textured.StyleApplied();
    recorder.quads.clear();
    textured.Draw();
    textured.Disable();
    textured.Draw();
    ASSERT_EQ(recorder.quads.size(), 2u);
    EXPECT_EQ(recorder.quads[0].texture, &sheet);
    EXPECT_EQ(recorder.quads[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(recorder.quads[1].colour, 0xFF7F7F7Fu);
    // The right edge in texels over the sheet's width: 64 / 64.
    EXPECT_FLOAT_EQ(recorder.quads[0].u[3], 1.0f);

    // A colour set by hand counts as the user's, so the reset that follows leaves it alone.
    textured.SetDisabledColor(0xFF00FF00u);
    textured.ResetDefaultColors();
    recorder.quads.clear();
    textured.Draw();
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(recorder.quads[0].colour, 0xFF00FF00u) << "a user colour stays";
}

TEST_F(FrameTest, TheStateChoosesTheTextureWithFallbacks)
{
    GUI::Texture* const normal = Make("Normal", 8, 8);
    GUI::Texture* const disabled = Make("Disabled", 8, 8);
    GUI::Texture* const hover = Make("Hover", 8, 8);
    GUI::Texture* const focus = Make("Focus", 8, 8);
    GUI::Texture* const hoverFocus = Make("HoverFocus", 8, 8);
    // A disabled frame shows its disabled texture if it has one and otherwise goes on as if
    // enabled, so hovering still counts. With hover and focus together, the combined texture needs
    // a focus texture beside it; failing that the focus texture is shown, or the hover one if it
    // is the only one of the two.
    struct Row
    {
        bool enabled, focused, hovered, hasDisabled, hasHover, hasFocus, hasHoverFocus;
        const GUI::Texture* expected;
    } const rows[] = {
        {false, false, true, false, true, false, false, hover},      // disabled without a disabled texture
        {false, false, false, true, true, false, false, disabled},
        {true, true, true, false, false, true, false, focus},        // no hover-focus texture
        {true, true, true, false, true, false, false, hover},        // only a hover texture
        {true, true, true, false, true, false, true, hover},         // hover-focus needs a focus texture
        {true, true, true, false, false, true, true, hoverFocus},
        {true, false, false, false, true, true, true, normal},
        {false, true, false, false, false, true, false, focus},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << (&row - rows));
        GUI::Frame frame;
        frame.SetDefaultTexture(normal);
        // A null clears the slot, which is what makes the choice fall through to another texture.
        frame.SetDisabledTexture(row.hasDisabled ? disabled : nullptr);
        frame.SetHoverTexture(row.hasHover ? hover : nullptr);
        frame.SetFocusTexture(row.hasFocus ? focus : nullptr);
        frame.SetHoverFocusTexture(row.hasHoverFocus ? hoverFocus : nullptr);
        frame.SetFocusable(true);
        if (row.focused)
            frame.SetFocused(true);
        frame.SetHovered(row.hovered);
        // Set last, so that focus and hover are given to a frame that is still enabled. The first
        // row shows that disabling does not clear the hover state.
        frame.SetEnabled(row.enabled);
        EXPECT_EQ(frame.GetCurrentTexture(), row.expected);
    }
    // Disabled only through the parent.
    GUI::Container parent;
    // Allocated and handed to the parent, which the test relies on to destroy it. The child's own
    // enabled state is never touched.
    GUI::Frame* const child = new GUI::Frame;
    parent.Insert(child);
    child->SetDefaultTexture(normal);
    child->SetDisabledTexture(disabled);
    parent.Disable();
    EXPECT_EQ(child->GetCurrentTexture(), disabled);
    child->GetCurrentTextureSet()->SetBarTexture(hover);
    EXPECT_NE(child->GetCurrentTexture(), hover) << "the bar is never a state texture";
}

TEST_F(FrameTest, ZoomAndCentreChooseTheShownWindow)
{
    GUI::Frame frame;
    GUI::Texture* const square = Make("Square", 64, 64);
    // The centre is given as a fraction of the texture, the expected edges in texels. Zoom 2 shows
    // 64 / 2 = 32 texels: around 32 that is 16 to 48, around 0 it is -16 to 16. The window is not
    // clamped to the texture.
    struct Row
    {
        float zoom, cx, cy, u0, v0, u1, v1;
    } const rows[] = {{1, 0.5f, 0.5f, 0, 0, 64, 64}, {2, 0.5f, 0.5f, 16, 16, 48, 48}, {2, 0, 0.5f, -16, 16, 16, 48}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zoom);
        const GUI::Frame::UVWindow window =
            frame.ComputeUVForTexture(SPM::V2d(64.0f * row.cx, 64.0f * row.cy), square, row.zoom);
        EXPECT_FLOAT_EQ(window.first.x, row.u0);
        EXPECT_FLOAT_EQ(window.first.y, row.v0);
        EXPECT_FLOAT_EQ(window.second.x, row.u1);
        EXPECT_FLOAT_EQ(window.second.y, row.v1);
    }
    // Without a texture there is no size to work from, and the window comes back empty.
    const GUI::Frame::UVWindow none = frame.ComputeUVForTexture(SPM::V2d(1.0f, 1.0f), nullptr, 2.0f);
    EXPECT_EQ(none.second.x, 0.0f);

    // Drawn: the window in texels over the sheet's size.
    QuadRecorder recorder;
    Place(frame, 0, 0, 64, 64);
    frame.SetDefaultTexture(square);
    frame.SetZoom(2.0f);
    frame.SetCenter(SPM::V2d(0.0f, 0.5f));
    frame.Draw();
    TST::LogCapture capture;
    // The zero is replaced by 1 only for the duration of a draw. The stored zoom stays 0, so both
    // draws report it, which is why two errors are expected.
    frame.SetZoom(0.0f);
    frame.Draw();
    frame.Draw();
    EXPECT_EQ(capture.Count("In frame, zoom set to 0, forced to 1", "ERROR"), 2);
    EXPECT_EQ(frame.GetZoom(), 0.0f);
    ASSERT_EQ(recorder.quads.size(), 3u);
    // Coordinates are divided by the size of the sheet and not of the texture: -16 / 64 across,
    // but 16 / 32 down, although the texture itself is 64 high.
    EXPECT_FLOAT_EQ(recorder.quads[0].u[0], -16.0f / 64.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].v[0], 16.0f / 32.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[3], 16.0f / 64.0f);
    // At zoom 1 the window is 64 wide around 0, so it starts at -32, and -32 / 64 is -0.5.
    EXPECT_FLOAT_EQ(recorder.quads[1].u[0], -0.5f) << "zoom 1 centred on the left edge";
}

TEST_F(FrameTest, MirroringLastsUntilAResetAndAngleTurnsTheQuad)
{
    QuadRecorder recorder;
    GUI::Frame frame;
    Place(frame, 0, 0, 64, 32);
    GUI::Texture* const knob = Make("Knob", 64, 32);
    frame.SetDefaultTexture(knob);
    frame.HorizontalInvertUV();
    // The second call changes nothing: mirroring is switched on, not toggled. The first quad below
    // is still mirrored, with u running from 1 to 0.
    frame.HorizontalInvertUV();
    frame.Draw();
    // The rectangle belongs to the texture, which other frames may share, so a mirrored draw must
    // leave it as it was.
    EXPECT_EQ(knob->GetProperties()->GetLeft(), 0.0f) << "the shared rectangle is swapped back";
    // Ends the mirroring but keeps the texture set by hand, so the next draw still yields a quad.
    frame.ResetToDefaults();
    frame.Draw();
    frame.SetAngle(90.0f);
    frame.Draw();
    ASSERT_EQ(recorder.quads.size(), 3u);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[0], 1.0f);
    EXPECT_FLOAT_EQ(recorder.quads[0].u[3], 0.0f);
    EXPECT_FLOAT_EQ(recorder.quads[1].u[0], 0.0f) << "a re-style unmirrors";
    // Turned about the centre (32, 16): the top-left corner goes to (16, 48).
    EXPECT_NEAR(recorder.quads[2].x[0], 16.0f, 1e-3);
    // The corner's offset from the centre, (-32, -16), turns into (-16, 32) at 90 degrees; added
    // to (32, 16) that is (16, 48). The tolerance absorbs the rounding of sine and cosine.
    EXPECT_NEAR(recorder.quads[2].y[0], 48.0f, 1e-3);
}

TEST_F(FrameTest, UnknownSetsAreReportedOnEveryRequestAndShowTheDefaultSet)
{
    GUI::Frame frame;
    frame.SetDefaultTexture(Make("Knob", 8, 8));
    const SYS::Symbol hover = SYS::Symbol::FromCString("hover");
    TST::LogCapture capture;
    // The request fails with an error and leaves the frame on its default set, so something is
    // still shown. Asking again reports again.
    frame.SetTextureSet(hover);
    EXPECT_EQ(capture.Count("Requested nonexistant frame texture set hover", "ERROR"), 1);
    frame.SetTextureSet(hover);
    EXPECT_EQ(capture.Count("Requested nonexistant frame texture set hover", "ERROR"), 2);
    EXPECT_EQ(frame.GetTextureSet(), GUI::Frame::DefaultTextureSet());
    EXPECT_NE(frame.GetCurrentTexture(), nullptr);
    EXPECT_FALSE(frame.HasTextureSet(hover));

    // Once added, the set can be selected, but it starts without textures: the frame shows nothing
    // and does not borrow from the default set.
    frame.AddTextureSet(hover);
    frame.SetTextureSet(hover);
    EXPECT_EQ(frame.GetTextureSet(), hover);
    EXPECT_EQ(frame.GetCurrentTexture(), nullptr) << "a new set is empty";
}

TEST_F(FrameTest, ResettingWhileANamedSetIsCurrentKeepsThatSetUnderItsName)
{
    GUI::Frame frame;
    const SYS::Symbol city = SYS::Symbol::FromCString("City");
    // The set is allocated here and never deleted by the test; installing it hands it to the
    // frame.
    GUI::FrameTextureSet* const named = new GUI::FrameTextureSet;
    named->SetDefaultTexture(Make("Knob", 8, 8));
    frame.InstallTextureSet(named, city);
    frame.SetTextureSet(city);
    // The reset returns to the default set, which is empty in this test, so no texture is current.
    // The named set only stops being the current one.
    frame.ResetToDefaults();
    EXPECT_EQ(frame.GetTextureSet(), GUI::Frame::DefaultTextureSet());
    EXPECT_EQ(frame.GetCurrentTexture(), nullptr);
    frame.SetTextureSet(city);
    EXPECT_EQ(frame.GetCurrentTextureSet(), named) << "still reachable, not destroyed";
    // Installing over the current set replaces it at once.
    GUI::FrameTextureSet* const replacement = new GUI::FrameTextureSet;
    frame.InstallTextureSet(replacement, city);
    EXPECT_EQ(frame.GetCurrentTextureSet(), replacement);
}

TEST_F(FrameTest, SizeFollowsTheDefaultTextureUnlessUnlocked)
{
    GUI::Frame frame;
    frame.SetMinimumSize(3, 4);
    GUI::Tile3x3TextureProperties* const tile = new GUI::Tile3x3TextureProperties;
    // Two blocks of 8 give the width of 16, while a block height of 0 makes the frame fall back to
    // the texture's height of 20.
    tile->SetBlockSize(8, 0);
    frame.SetDefaultTexture(Make("Patch", 64, 20, tile));
    // The 1000 is only the space on offer; the frame takes what its texture needs.
    frame.ComputeWidth(1000);
    frame.ComputeHeight(1000);
    EXPECT_EQ(frame.GetWidth(), 16u);
    EXPECT_EQ(frame.GetHeight(), 20u) << "no block height: the texture's own";
    // Once unlocked, the texture no longer dictates the size and the minimum width of 3 applies.
    // The block width is still reported as 8.
    frame.SetUnlockMinimumSize(true);
    frame.ComputeWidth(1000);
    EXPECT_EQ(frame.GetWidth(), 3u);
    EXPECT_EQ(frame.GetTextureBlockWidth(), 8u);
}

TEST_F(FrameTest, OnlyATextureOfAnotherSizeMarksTheLayout)
{
    GUI::Frame frame;
    frame.SetDefaultTexture(Make("A", 64, 32));
    // Clears the mark left by the first texture, so the checks below see only the effect of the
    // later changes.
    frame.RecomputeLayoutNow();
    ASSERT_FALSE(frame.IsLayoutDirty());
    // Another texture, but of the same 64 x 32, so nothing has to be laid out again. One texel
    // more in width is enough to mark the layout.
    frame.SetDefaultTexture(Make("B", 64.0f, 32.0f));
    EXPECT_FALSE(frame.IsLayoutDirty());
    frame.SetDefaultTexture(Make("C", 65.0f, 32.0f));
    EXPECT_TRUE(frame.IsLayoutDirty());
    frame.RecomputeLayoutNow();
    // Taking the texture away changes the size too.
    frame.SetDefaultTexture(nullptr);
    EXPECT_TRUE(frame.IsLayoutDirty());
}

TEST_F(FrameTest, ScreenFilesFillTexturesAndTextureSets)
{
    // The textures are made before the file is loaded, because a "pixmap" value is looked up by
    // name in the texture handler.
    Make("Knob", 64, 32);
    Make("Lit", 32, 32);
    GUI::ParsedXML* const document = Load("Frames.ui", R"(<widget class="GUI::Frame" name="f">
      <property name="texture"><pixmap>Knob</pixmap></property>
      <property name="sizeUnlock"><bool>true</bool></property>
      <property name="textureSet"><textures name="Lit">
        <property name="texture"><pixmap>Lit</pixmap></property>
        <property name="disabledTexture"><string>Lit</string></property></textures></property>
    </widget>)");
    ASSERT_NE(document, nullptr);
    // The test deletes the widget itself at the end, while the textures it points to still exist.
    GUI::Frame* const frame = dynamic_cast<GUI::Frame*>(document->PrivateLoadWidget("f"));
    ASSERT_NE(frame, nullptr);
    frame->StyleApplied();
    ASSERT_NE(frame->GetDefaultTexture(), nullptr);
    EXPECT_EQ(frame->GetDefaultTexture()->GetName(), "Knob");
    EXPECT_TRUE(frame->GetUnlockMinimumSize());
    EXPECT_EQ(frame->GetCurrentColor(), 0xFFFFFFFFu);
    const SYS::Symbol lit = SYS::Symbol::FromCString("Lit");
    ASSERT_TRUE(frame->HasTextureSet(lit));
    // The texture getters read the current set, so after this call the same getter gives "Lit"
    // where it gave "Knob".
    frame->SetTextureSet(lit);
    ASSERT_NE(frame->GetDefaultTexture(), nullptr);
    EXPECT_EQ(frame->GetDefaultTexture()->GetName(), "Lit");
    EXPECT_EQ(frame->GetDisabledTexture(), nullptr) << "a string value is not a pixmap";
    delete frame;
}

// Drives a frame from Lua without the screen fixture, so it takes and releases the window handler
// itself.
class FrameLuaTest : public GUITEST::LuaWidgetFixture
{
protected:
    void SetUp() override { gui = GUI::WindowHandler::GetInstance(); }
    void TearDown() override { GUI::WindowHandler::ReleaseInstance(); }
    GUI::WindowHandler* gui = nullptr;
};

TEST_F(FrameLuaTest, ScriptsDriveTheShownWindowAndProtectSlotsThroughSets)
{
    GUI::Frame frame;
    Expose("frame", frame);
    // The centre moves by an offset: 0.25 + 0.25 gives 0.5 across, while 0.75 down stays.
    Run("frame:SetAngle(45) frame:SetZoom(2) frame:SetCenter({0.25, 0.75}) frame:MoveCenter({0.25, 0})");
    EXPECT_EQ(frame.GetAngle(), 45.0f);
    EXPECT_EQ(frame.GetZoom(), 2.0f);
    EXPECT_FLOAT_EQ(frame.GetCenter().x, 0.5f);
    // The centre arrives in Lua as a table counted from 1. The results are globals so that the
    // test can read them. A frame without a texture reports a width of 0.
    Run("local c = frame:GetCenter() u, v = c[1], c[2] w = frame:GetTextureWidth()");
    EXPECT_FLOAT_EQ(static_cast<float>(Global("v").GetNumber()), 0.75f);
    EXPECT_EQ(Global("w").GetNumber(), 0.0);
    // Fail runs the script and returns its error message, so a text that is not empty means the
    // argument was refused.
    EXPECT_NE(Fail("frame:SetZoom('x')"), "");
    EXPECT_NE(Fail("frame:SetCenter(3)"), "");

    Run("frame:SetDefaultTextureSet()");
    frame.SetDefaultTextureIfNotSetByUser(GUI::TextureHandler::GetDefaultTexture());
    frame.ResetToDefaults();
    EXPECT_EQ(frame.GetDefaultTexture(), nullptr) << "SetDefaultTextureSet protects nothing";
    frame.SetDefaultTextureIfNotSetByUser(GUI::TextureHandler::GetDefaultTexture());
    // Selecting a set by name from a script marks its slots as the user's. The reset then keeps
    // the texture, and the null offered by the style call after it is ignored; without the mark
    // the slot would end up empty, as it did above.
    Run("frame:SetTextureSet('default')");
    frame.ResetToDefaults();
    frame.SetDefaultTextureIfNotSetByUser(nullptr);
    EXPECT_EQ(frame.GetDefaultTexture(), GUI::TextureHandler::GetDefaultTexture()) << "SetTextureSet protects";
    // A script may pass the number 1 where a boolean is meant.
    Run("frame:SetUnlockMinimumSize(1)");
    EXPECT_TRUE(frame.GetUnlockMinimumSize());
}

// Loading a texture from a file needs a renderer, so this fixture adds a core with a counting
// renderer to the screen fixture.
class FrameFileTest : public GUI::Testing::ScreenFixture
{
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        core = DPY::Core::GetInstance();
        renderer = new DPY::CountingRenderer;
        // Handed to the core; the fixture never deletes it.
        core->SetRenderer(renderer);
        renderer->Initialize(nullptr, screen);
    }
    void TearDown() override
    {
        // The screen part goes first, so that it can let go of its textures while the core still
        // exists.
        ScreenFixture::TearDown();
        DPY::Core::ReleaseInstance();
    }
    DPY::Core* core = nullptr;
    DPY::CountingRenderer* renderer = nullptr;
    DPY::Screen screen;
};

TEST_F(FrameFileTest, LoadFrameTextureTakesTheTruncatedWidthOption)
{
    // The file holds three letters and no real image: the counting renderer does not need to
    // decode it, and the width comes from the options.
    const std::string path = temp.WriteFile("img/photo.png", "PNG");
    GUI::Frame frame;
    // The fraction of the width is cut off, not rounded: 100.9 gives 100.
    frame.LoadFrameTexture(path, 100.9f, 0.0f, true, false, "minLinear");
    const GUI::Texture* const texture = frame.GetDefaultTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetWidth(), 100u);
    EXPECT_EQ(texture->GetName(), path);
    ASSERT_NE(texture->GetDpyTexture(), nullptr);
    EXPECT_EQ(texture->GetDpyTexture()->GetFilter(), 0x001u);
    GUI::Frame missing;
    missing.LoadFrameTexture("", 1.0f, 1.0f, true, true, "minLinear");
    EXPECT_EQ(missing.GetDefaultTexture(), nullptr);

    // From a script: options are optional, the path is a string.
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    GUI::Frame scripted;
    state->GetGlobals().SetObject("frame", scripted.GetLuaObject(state));
    lua_State* const L = state->GetCState();
    // The protected call turns the refused argument into a false result, so the chunk as a whole
    // still succeeds. Lua would gladly convert 12 to a string, but the method insists on a real
    // one.
    const std::string chunk = "frame:LoadFrameTexture('" + path + "', {width = 100.9, height = 7}) "
                              "ok = pcall(frame.LoadFrameTexture, frame, 12)";
    EXPECT_EQ(luaL_dostring(L, chunk.c_str()), 0);
    lua_getglobal(L, "ok");
    EXPECT_FALSE(lua_toboolean(L, -1)) << "a path that is no string is an argument error";
    ASSERT_NE(scripted.GetDefaultTexture(), nullptr);
    // The width is cut to 100 on this way in too, and the options left out of the table cause no
    // error.
    EXPECT_EQ(scripted.GetTextureWidth(), 100u);
    EXPECT_EQ(scripted.GetTextureHeight(), 7u);
    LuaPlus::LuaState::Destroy(state);
}

} // namespace
