// The bytes of a ball-game event on the wire: a String parameter's length
// byte and characters, and names the sender's dictionary does not hold.
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDef.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "zandor/src/ActionHandler.h"
#include "zandor/src/Network.h"

namespace {

// Sends one event with a String parameter through a Network onto a recording connection and checks
// the bytes that went out. SendCall makes the event, sends it and returns the body without its
// action type byte, so every offset in the tests counts from after that byte. Half and Word read
// ids and lengths at those offsets. The dictionary is a shared singleton, so the constructor
// empties it and adds just the names a test may rely on; the last test feeds the bytes back in and
// reads them from a script.
class EventWireTest : public testing::Test
{
protected:
    EventWireTest()
    {
        HSM::Dictionary* const dictionary = HSM::Dictionary::GetInstance();
        dictionary->Clear();
        call = manager.RegisterEventDef("Call", {{"text", HSM::kStringType, {}}}, 0, false, false);
        // Registering a definition names it; a dictionary built apart need not.
        dictionary->Clear();
        dictionary->AddName("Player1");
        dictionary->AddName("Ball");
        manager.RegisterLua(lua);
        network.SetEventDefinitions(&manager);
        network.CreateLuaNetworkTable(lua);
        network.SetConnection(&wire, 1);
    }
    ~EventWireTest() override
    {
        // This body runs before the members are destroyed, so the connection is cut and the Lua
        // state closed while the manager and the network are still alive.
        network.SetConnection(nullptr, 0);
        LuaPlus::LuaState::Destroy(lua);
    }

    // Scripts cannot fill String parameters: native code makes the event.
    std::string SendCall(const std::string& text, const std::string& source, const std::string& destination)
    {
        const HSM::EventPtr event = call->CreateEventPtr({{"text", text}}, source, destination);
        EXPECT_TRUE(network.SendEventMessage(event, Zandor::Network::kAvatarEventAction));
        const auto sent = wire.GetSent();
        // back() on an empty container is undefined, so a missing message is reported as a failure
        // and an empty body returned, which the callers' size checks then stop at.
        if (sent.empty() || sent.back().messages.empty()) {
            ADD_FAILURE() << "nothing sent";
            return std::string();
        }
        // After the action type byte.
        return sent.back().messages.back().second.substr(1);
    }
    // memcpy reads at any alignment, in the byte order of the machine. Nothing checks the range
    // here, so the caller must know that the body is long enough.
    static std::uint16_t Half(const std::string& body, std::size_t at)
    {
        std::uint16_t value = 0;
        std::memcpy(&value, body.data() + at, 2);
        return value;
    }
    static std::uint32_t Word(const std::string& body, std::size_t at)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, body.data() + at, 4);
        return value;
    }

    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    HSM::EventDefManager manager{nullptr};
    HSM::EventDef* call = nullptr;
    // Declared before the network that points to it: members are destroyed in reverse order, so
    // the connection outlives its user.
    NETTEST::RecordingClientInterface wire;
    Zandor::Network network{"Soccer"};
};

TEST_F(EventWireTest, AStringTravelsAsItsLengthByteThenItsCharacters)
{
    std::string body = SendCall("abc", "Player1", "Ball");
    ASSERT_GE(body.size(), 20u);
    // The word at 12 counts the length byte too: 1 + 3 characters = 4.
    EXPECT_EQ(Word(body, 12), 4u);
    // The literal is split because a hex escape takes every hex digit that follows, and a, b and c
    // are all hex digits.
    EXPECT_EQ(body.substr(16, 4), std::string("\x03" "abc", 4));
    // 16 + 4 rounded up to 8: the time at 24.
    EXPECT_EQ(body.size(), 32u);

    body = SendCall("", "Player1", "Ball");
    ASSERT_GE(body.size(), 17u);
    EXPECT_EQ(Word(body, 12), 1u);
    EXPECT_EQ(body[16], '\0');
    // An empty text still takes its length byte: 16 + 1 = 17 is rounded up to 24, and the 8 bytes
    // of the time make 32, as for "abc".
    EXPECT_EQ(body.size(), 32u);
}

TEST_F(EventWireTest, NamesTheDictionaryDoesNotHoldGoOutAsIdZero)
{
    const HSM::Dictionary& dictionary = *HSM::Dictionary::GetInstance();
    // The constructor cleared the dictionary after registering the event, so its name is unknown
    // and the index of an unknown name is 0.
    ASSERT_EQ(dictionary.GetIndex("Call"), 0u);
    std::string body = SendCall("abc", "Player1", "Nobody");
    EXPECT_EQ(Half(body, 4), 0u) << "the event's name";
    EXPECT_EQ(Half(body, 6), dictionary.GetIndex("Player1"));
    EXPECT_EQ(Half(body, 8), 0u) << "the destination";
    body = SendCall("abc", "Nobody", "Ball");
    EXPECT_EQ(Half(body, 6), 0u) << "the source";
    EXPECT_EQ(Half(body, 8), dictionary.GetIndex("Ball"));
    // An unknown name does not hold an event back: both were sent and counted.
    EXPECT_EQ(network.GetEventsSent(), 2u);
}

TEST_F(EventWireTest, AReceivedStringReachesTheScriptsAsSent)
{
    // The name must be known before sending, since its id is written into the bytes then; with id
    // 0 the receiver could not find the event again.
    HSM::Dictionary::GetInstance()->AddName("Call");
    const std::string body = SendCall("abc", "Player1", "Ball");
    ASSERT_EQ(lua->DoString("function GameEngine.Network:HandleAvatarEvent(e)"
                            " name = e:GetName() text = e:GetParameter('text') end"),
              0);
    auto* const handler = dynamic_cast<Zandor::ActionHandler*>(network.GetActionHandler());
    ASSERT_NE(handler, nullptr);
    // The body comes without its type byte, so the action type is passed beside it.
    handler->HandlePlayerAction(Zandor::Network::kAvatarEventAction,
                                NET::Data(static_cast<unsigned>(body.size()), body.data()), 1);
    EXPECT_EQ(lua->GetGlobal("name").ToString(), "Call");
    EXPECT_EQ(lua->GetGlobal("text").ToString(), "abc");
}

} // namespace
