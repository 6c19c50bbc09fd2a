// Named signals: the tables by kind, emitters, native and Lua connections,
// connection objects and the reports of failing slots.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/Frame.h"
#include "library/dev/src/gui/Widget.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/gui/tests/support/LuaWidgetFixture.h"
#include "library/dev/src/sys/Symbol.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SignalsTest = GUITEST::LuaWidgetFixture;

// A frame's signals are driven here from two sides: C++ lambdas connected directly, and Lua
// functions connected through the widget that the fixture publishes as the global "w". The usual
// path is to connect, to emit with the call of the matching shape, and then to read a captured
// local or a Lua global to see which slots ran. A LogCapture is set up before the call whose
// report it should catch. This helper compares the level and only the start of a message, for
// reports whose end varies.
bool HasMessageStartingWith(const TST::LogCapture& capture, const std::string& prefix, const std::string& level)
{
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == level && entry.message.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(NativeSignalsTest, EmittingWithoutListenersCreatesNothing)
{
    GUI::Frame frame;
    // The symbol check below needs a name that nothing else uses: an emission that registered its
    // name would leave it in the symbol table.
    frame.Call("signal_nobody_ever_connected_to()");
    frame.CallMouseButton("clicked()", 1);
    frame.CallXYMouseButton("pressed()", 1, 2, 3);
    EXPECT_EQ(frame.GetSignalCount(), 0u);
    EXPECT_FALSE(SYS::SymbolManager::Get().Contains("signal_nobody_ever_connected_to()"));

    int clicks = 0;
    // The slot adds the button number instead of counting, so clicks ends at 2 only if the button
    // emission ran it once with button 2.
    frame.ConnectMouseButton("clicked()", [&clicks](GUI::Widget*, int32_t button) { clicks += button; });
    // A plain emission of the name reaches another table.
    frame.Call("clicked()");
    frame.CallMouseButton("clicked()", 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(frame.GetSignalCount(), 1u);
    EXPECT_TRUE(frame.HasConnections(GUI::XMLVocabulary::eMouseButton, "clicked()"));
    EXPECT_FALSE(frame.HasSignal(GUI::XMLVocabulary::ePlain, "clicked()"));
}

TEST(NativeSignalsTest, FailingSlotsAreReportedByThePlainAndTwoWidgetEmitters)
{
    GUI::Frame frame;
    frame.SetName("Caption");
    int calls = 0;
    frame.Connect("changed()", [&calls] { ++calls; });
    frame.Connect("changed()", [] { throw std::runtime_error("slot failed"); });
    // This throws an int, so a handler for std::exception alone would let it escape from the
    // emitter.
    frame.ConnectTwoWidgets("pressed_outside()", [](GUI::Widget*, GUI::Widget*) { throw 1; });
    frame.ConnectXY("mouse_move()", [](GUI::Widget*, int32_t, int32_t) { throw std::runtime_error("passes"); });
    TST::LogCapture capture;
    frame.Call("changed()");
    frame.CallWithOriginalWidget("pressed_outside()", nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(capture.Contains("Widget Call: Unknown error on signal  changed(); WidgetName='Caption'", "ERROR"));
    EXPECT_TRUE(capture.Contains(
        "CallWithOriginalWidget: Unknown error on signal pressed_outside(); WidgetName='Caption'", "ERROR"));
    // Unlike the two emitters above, this one passes the exception on to its caller, and still has
    // to take back the in-signal mark while the exception unwinds.
    EXPECT_THROW(frame.CallXY("mouse_move()", 0, 0), std::runtime_error);
    EXPECT_FALSE(frame.IsInSignal());
}

TEST_F(SignalsTest, LuaSlotsRunInOrderAndBlockedOnesAreSkipped)
{
    GUI::Frame frame;
    Expose("w", frame);
    Run("order = ''\n"
        "a = w:Connect('changed()', function(self) order = order .. 'a' end)\n"
        "b = w:Connect('changed()', function(self) order = order .. 'b' end)\n");
    frame.Call("changed()");
    EXPECT_STREQ(Global("order").GetString(), "ab");
    // Blocking leaves the connection connected. With a blocked only b adds its letter, so "ab"
    // becomes "abb"; with a unblocked and b disconnected it becomes "abba".
    Run("a:block() blockedA = a:blocked() connectedA = a:connected()");
    frame.Call("changed()");
    EXPECT_STREQ(Global("order").GetString(), "abb");
    EXPECT_TRUE(Global("blockedA").GetBoolean());
    EXPECT_TRUE(Global("connectedA").GetBoolean());
    Run("a:unblock() b:disconnect() connectedB = b:connected()");
    frame.Call("changed()");
    EXPECT_STREQ(Global("order").GetString(), "abba");
    EXPECT_FALSE(Global("connectedB").GetBoolean());
}

TEST_F(SignalsTest, ACollectedConnectionObjectLeavesTheSlotConnected)
{
    GUI::Frame frame;
    Expose("w", frame);
    // The connection object that Connect returns is not stored, so the full collection may
    // finalize it. Its end must not disconnect the slot.
    Run("count = 0 w:Connect('changed()', function() count = count + 1 end) collectgarbage('collect')");
    frame.Call("changed()");
    EXPECT_EQ(Global("count").GetInteger(), 1);
}

TEST_F(SignalsTest, ALuaErrorIsLoggedAndTheNextSlotRuns)
{
    GUI::Frame frame;
    frame.SetName("Broken");
    Expose("w", frame);
    Run("second = false\n"
        "w:Connect('changed()', function() error('first slot fails') end)\n"
        "w:Connect('changed()', function() second = true end)\n");
    TST::LogCapture capture;
    frame.Call("changed()");
    EXPECT_TRUE(Global("second").GetBoolean());
    // Only the start is compared, since the text after "Error: " comes from Lua.
    EXPECT_TRUE(HasMessageStartingWith(
        capture, "Error running LUA script on CallLuaFunction for widget Broken from file <unknown>\nError: ", "ERROR"));
    EXPECT_TRUE(capture.Contains("Exception stack trace:", "ERROR"));
}

TEST_F(SignalsTest, ConnectionsOfEachShapeGiveTheirArguments)
{
    GUI::Frame frame;
    GUI::Frame other;
    other.SetName("Other");
    Expose("w", frame);
    // The factor 100 keeps x and y apart: 3 and 4 give 304, swapped they would give 403. The
    // comparison with w checks that self is the widget's own table.
    Run("w:ConnectXY('mouse_move()', function(self, x, y) moved = x * 100 + y end)\n"
        "w:ConnectMouseButton('clicked()', function(self, b) button = b end)\n"
        "w:ConnectXYMouseButton('pressed()', function(self, x, y, b) pressed = x + y + b same = (self == w) end)\n"
        "w:ConnectOnAnimate(function(self, s) seconds = s end)\n"
        "nothing = w:Connect('changed()', 12)\n");
    // A number as the signal name is a Lua argument error, while the 12 given above in place of a
    // function only makes Connect answer nil.
    EXPECT_NE(Fail("w:Connect(7, function() end)").find("bad argument"), std::string::npos);
    EXPECT_TRUE(frame.ConnectTwoWidgets("pressed_outside()", Global("nothing"), state).IsNil());
    frame.CallXY("mouse_move()", 3, 4);
    frame.CallMouseButton("clicked()", 2);
    frame.CallXYMouseButton("pressed()", 1, 2, 3);
    frame.SetAnimated(true);
    frame.Animate(0.25f);
    EXPECT_EQ(Global("moved").GetInteger(), 304);
    EXPECT_EQ(Global("button").GetInteger(), 2);
    EXPECT_EQ(Global("pressed").GetInteger(), 6);
    EXPECT_TRUE(Global("same").GetBoolean());
    EXPECT_FLOAT_EQ(Global("seconds").GetFloat(), 0.25f);
    EXPECT_TRUE(Global("nothing").IsNil());

    // The and/or expression gives 'none' only if o is nil or false, so a null second widget must
    // not arrive as a table or userdata.
    Run("function takeOther(self, o) otherName = o and 'some' or 'none' end");
    frame.ConnectTwoWidgets("pressed_outside()", Global("takeOther"), state);
    frame.CallWithOriginalWidget("pressed_outside()", nullptr);
    EXPECT_STREQ(Global("otherName").GetString(), "none");
}

TEST_F(SignalsTest, CallingANonFunctionLogsTheCallStack)
{
    GUI::Frame frame;
    LuaPlus::LuaObject number;
    number.AssignNumber(state, 5);
    TST::LogCapture capture;
    // The static call is made without a signal, so the number 5 goes straight to the check that
    // the object is a function.
    GUI::Widget::CallLuaFunction(&frame, number);
    EXPECT_TRUE(HasMessageStartingWith(
        capture, "Trying to call an LuaObject whiwh is not a function, lua callstack:\n ", "ERROR"));
}

TEST_F(SignalsTest, AConnectionOutlivingItsWidgetAnswersDisconnected)
{
    // The frame is on the heap so that it can die between the two scripts, while the Lua state and
    // the connection object in c live on.
    GUI::Frame* const frame = new GUI::Frame;
    Expose("w", *frame);
    Run("c = w:Connect('changed()', function() end) before = c:connected()");
    delete frame;
    // The answer has to come without reaching into the deleted widget.
    Run("after = c:connected()");
    EXPECT_TRUE(Global("before").GetBoolean());
    EXPECT_FALSE(Global("after").GetBoolean());
}

} // namespace
