// Game event messages: the body on the wire, the parameter packing, the
// name look-ups and the way back to an event.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/nfw/testing/BoundClient.h"

#include "library/dev/src/gametools/EventMessage.h"
#include "library/dev/src/hsm/Dictionary.h"
#include "library/dev/src/hsm/EventDefManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/Client.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using HSM::EventParameterDef;

// Writes two lower-case digits per byte, high half first, with a space between bytes and none at
// the ends: the bytes 1, 2, 97 give "01 02 61". A size of zero gives an empty string.
std::string Hex(const std::uint8_t* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        if (i)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The cast to unsigned bytes matters: a plain char may be negative, and its shifted value would
// then index before the digit table.
std::string Hex(const NET::Data& data)
{
    return Hex(reinterpret_cast<const std::uint8_t*>(data.GetBytes()), data.GetSize());
}

// Fixture with a dictionary of two known names and five event definitions that between them use
// every parameter type tested here. The members are built before the constructor's body runs, so
// Define can already use the manager.
class EventMessageTest : public testing::Test
{
protected:
    EventMessageTest()
    {
        // The dictionary is one object shared by the whole process. Clearing it makes the ids
        // start again, so that Referee gets 1 and Avatar_1 gets 2, which the byte comparison of
        // the 24-byte body relies on.
        HSM::Dictionary::GetInstance()->Clear();
        for (const char* name : {"Referee", "Avatar_1"})
            HSM::Dictionary::GetInstance()->AddName(name);
        Define("Ping", {});
        Define("Mixed", {{"a", HSM::kNumberType, {}}, {"b", HSM::kBooleanType, {}}, {"c", HSM::kStringType, {}}});
        Define("Place", {{"at", HSM::kVectorType, {}}, {"who", HSM::kAvatarIdType, {}}});
        Define("Score", {{"m", HSM::kNumberMapType, {"a", "b"}}});
        Define("Timed", {{"when", HSM::kDateType, {}}});
    }
    // This runs before the members are destroyed but after the test body has ended, so Lua objects
    // that are locals of a test are gone before their state is.
    ~EventMessageTest() override { LuaPlus::LuaState::Destroy(lua); }

    void Define(const std::string& name, std::vector<EventParameterDef> parameters)
    {
        manager.RegisterEventDef(name, std::move(parameters), 0, false, false);
    }

    // Builds an event from Referee to Avatar_1. The name must already be defined, as the
    // definition is used unchecked. The creation time is overwritten with a fixed date that a
    // double holds exactly, so tests can compare it with equality after a round trip.
    HSM::EventPtr Make(const std::string& name, const HSM::ParameterMap& values, double date = 12.5)
    {
        HSM::EventPtr event = manager.GetEventDef(name)->CreateEventPtr(values, "Referee", "Avatar_1");
        event->SetTimeCreation(date);
        return event;
    }

    // For events that are expected to be sendable: a refusal fails the test here. Tests of
    // refusals call SetFromEvent themselves.
    static GameTools::EventMessage From(const HSM::EventPtr& event)
    {
        GameTools::EventMessage message;
        EXPECT_TRUE(message.SetFromEvent(event));
        return message;
    }

    static NET::Data Encode(const GameTools::EventMessage& message)
    {
        NET::Data body;
        NET::Serializer::ToData(message, body);
        return body;
    }

    HSM::EventDefManager manager{nullptr};
    LuaPlus::LuaState* lua = LuaPlus::LuaState::Create(true, false);
    GameTools::EventMessageInitializer initializer{&manager};
    TST::LogCapture log;
};

TEST_F(EventMessageTest, EventWithoutParametersIsA24ByteBody)
{
    const GameTools::EventMessage message = From(Make("Ping", {}, 2.0));
    EXPECT_TRUE(message.GetParams().empty());
    const NET::Data body = Encode(message);
    const std::uint16_t ping = static_cast<std::uint16_t>(HSM::Dictionary::GetInstance()->GetIndex("Ping"));
    // An assertion rather than an expectation, because the reads below go up to byte 24 and would
    // run past a shorter body.
    ASSERT_EQ(body.GetSize(), 24u);
    // Four zero bytes come first, then the ids of name, source and destination in two bytes each,
    // low byte first. Two bytes of padding bring the parameter count to offset 12, and it is zero
    // here. Only the low byte of the name's id is filled in, so that id must stay below 256.
    const char expectedIds[] = {0, 0, 0, 0, static_cast<char>(ping), 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::string(body.GetBytes(), 16), std::string(expectedIds, 16));
    double date = 0;
    // The date follows the empty parameters at offset 16. It is copied out because the buffer
    // promises no alignment for a double.
    std::memcpy(&date, body.GetBytes() + 16, 8);
    EXPECT_EQ(date, 2.0);
}

TEST_F(EventMessageTest, ParametersPackInDefinitionOrder)
{
    struct Row
    {
        const char* event;
        HSM::ParameterMap values;
        std::string hex;
    };
    // Numbers and dates are 8-byte doubles, booleans one byte, strings a length byte and then the
    // text, vectors three 4-byte floats, and avatar ids four bytes. A number map sends its values
    // alone, in the order of the definition's keys. In the first row 2.5 ends in 04 40, true is
    // 01, and "ab" is 02 61 62.
    const Row rows[] = {
        {"Mixed", {{"a", 2.5}, {"b", true}, {"c", std::string("ab")}}, "00 00 00 00 00 00 04 40 01 02 61 62"},
        {"Place", {{"at", SPM::V3d(1, 2, 3)}, {"who", 7u}}, "00 00 80 3f 00 00 00 40 00 00 40 40 07 00 00 00"},
        {"Score", {{"m", HSM::NumberMap{{"a", 1.0}, {"b", 2.0}}}}, "00 00 00 00 00 00 f0 3f 00 00 00 00 00 00 00 40"},
        {"Timed", {{"when", 0.5}}, "00 00 00 00 00 00 e0 3f"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        const HSM::EventPtr event = Make(row.event, row.values);
        const GameTools::EventMessage message = From(event);
        // The size worked out ahead of packing must agree with the bytes really written.
        EXPECT_EQ(GameTools::EventMessage::ComputeParamsSize(*event), message.GetParams().size());
        EXPECT_EQ(Hex(message.GetParams().data(), message.GetParams().size()), row.hex);

        // Through the wire and back to an event of the same values.
        GameTools::EventMessage received;
        NET::Serializer::FromData(Encode(message), received);
        LuaPlus::LuaObject table;
        const HSM::EventPtr back = initializer.CreateEventFromMessage(received, lua, &table);
        EXPECT_EQ(back->GetName(), row.event);
        EXPECT_EQ(back->GetSource(), "Referee");
        EXPECT_EQ(back->GetDestination(), "Avatar_1");
        EXPECT_EQ(back->GetTimeCreation(), 12.5);
        EXPECT_TRUE(back->GetParameterValues() == event->GetParameterValues());
        // The Lua table filled in by the call must lead to the very event returned, not to an
        // equal copy.
        EXPECT_EQ(HSM::Event::GetFromLua(table), back.Get());
    }
}

TEST_F(EventMessageTest, ShortParametersLeaveTheMissingOnesOut)
{
    GameTools::EventMessage message = From(Make("Mixed", {{"a", 2.5}, {"b", true}, {"c", std::string("ab")}}));
    struct Row
    {
        std::size_t keep;
        std::vector<std::string> present;
        bool error;
    };
    // The twelve bytes are a in 0 to 7, b in 8, the length of c in 9 and its text in 10 and 11. A
    // cut at 9 or 0 falls between parameters and is no error. A cut at 10 or 11 leaves c's
    // announced two characters incomplete, and a cut at 4 splits a, after which b is not read
    // either.
    const Row rows[] = {
        {12, {"a", "b", "c"}, false}, {9, {"a", "b"}, false}, {11, {"a", "b"}, true},
        {10, {"a", "b"}, true},       {4, {}, true},          {0, {}, false},
    };
    // This has to be a copy, since each row overwrites the message's own parameters with a prefix
    // of it.
    const GameTools::EventMessage::Params full = message.GetParams();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.keep);
        log.Clear();
        message.GetParams().assign(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(row.keep));
        const HSM::ParameterMap values = message.ReadParams();
        std::vector<std::string> names;
        for (const auto& entry : values)
            names.push_back(entry.first);
        EXPECT_EQ(names, row.present);
        // The error names the parameter that was cut, either a or c, so the two counts together
        // must come to exactly one, or to none for a clean cut.
        EXPECT_EQ(log.Count("Parameter c of event Mixed runs past the end of the parameters: left out", "ERROR") +
                      log.Count("Parameter a of event Mixed runs past the end of the parameters: left out", "ERROR"),
                  row.error ? 1 : 0);
    }
    // The definition wants all three: the event cannot be made.
    message.GetParams().assign(full.begin(), full.begin() + 9);
    EXPECT_THROW(initializer.CreateEventFromMessage(message), HSM::EventCreationException);
}

TEST_F(EventMessageTest, NameLookUps)
{
    GameTools::EventMessage message;
    EXPECT_EQ(message.SetName("Ping"), HSM::Dictionary::GetInstance()->GetIndex("Ping"));
    // Adding a name a second time must leave its id as it was.
    HSM::Dictionary::GetInstance()->AddName("Ping");
    EXPECT_EQ(message.SetName("Ping"), message.GetNameId());
    EXPECT_EQ(message.GetName(), "Ping");
    // An unknown name gets id 0, and id 0 reads back as an empty name without an error. Ids that
    // are set but not in the dictionary, as further down, also read as empty but are logged.
    EXPECT_EQ(message.SetSource("Nobody"), 0);
    EXPECT_EQ(message.GetSource(), "");
    EXPECT_EQ(message.GetDestination(), "");
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();

    message.SetIds(999, 998, 997);
    EXPECT_EQ(message.GetName(), "");
    EXPECT_EQ(message.GetSource(), "");
    EXPECT_EQ(message.GetDestination(), "");
    EXPECT_TRUE(log.Contains("Can't find event name for id 999", "ERROR", "Quarrow.HSM"));
    EXPECT_TRUE(log.Contains("Can't find event source for id 998", "ERROR", "Quarrow.HSM"));
    EXPECT_TRUE(log.Contains("Can't find event destination for id 997", "ERROR", "Quarrow.HSM"));
    try {
        initializer.CreateEventFromMessage(message);
        ADD_FAILURE() << "no exception";
    } catch (const HSM::EventCreationException& e) {
        // The two spaces surround the empty name that the unknown id 999 gave.
        EXPECT_EQ(std::string(e.what()), "eventDefName =  not found in event def map");
    }
}

TEST_F(EventMessageTest, EventsThatCannotTravelAreRefused)
{
    GameTools::EventMessage message;
    EXPECT_TRUE(message.SetFromEvent(Make("Mixed", {{"a", 1.0}, {"b", false}, {"c", std::string(255, 'x')}})));
    // Eight bytes for the number, one for the boolean, and 256 for the string: its length byte and
    // 255 characters. One character more would not fit the length byte, so the next event is
    // refused.
    EXPECT_EQ(message.GetParams().size(), 8u + 1u + 256u);

    EXPECT_FALSE(message.SetFromEvent(Make("Mixed", {{"a", 1.0}, {"b", false}, {"c", std::string(256, 'x')}})));
    EXPECT_TRUE(log.Contains("String parameter c of event Mixed is 256 bytes long: at most 255 can be sent", "ERROR"));

    const HSM::EventPtr score = Make("Score", {{"m", HSM::NumberMap{{"a", 1.0}, {"b", 2.0}}}});
    // The map is swapped after the event was made. It still has two entries, so the check has to
    // compare keys and not just their number.
    score->GetParameterValues()[0] = HSM::NumberMap{{"a", 1.0}, {"z", 2.0}};
    EXPECT_FALSE(message.SetFromEvent(score));
    EXPECT_TRUE(log.Contains("Number map parameter m of event Score does not hold the keys of its definition"));

    EXPECT_FALSE(message.SetFromEvent(HSM::EventPtr()));
}

TEST_F(EventMessageTest, TruncatedBodiesFailWithTheDecodingTexts)
{
    const NET::Data body = Encode(From(Make("Mixed", {{"a", 2.5}, {"b", true}, {"c", std::string("ab")}})));
    ASSERT_EQ(body.GetSize(), 40u);
    struct Row
    {
        unsigned int size;
        const char* text;
    };
    // The 40 bytes are the version, the ids from 4, the parameter count at 12, the twelve
    // parameter bytes from 16, and the date at 32 after padding. A cut at 20 therefore stops
    // within the parameter bytes, while 28 has them all but no date, and 39 lacks the date's last
    // byte.
    const Row rows[] = {
        {0, "Read Failed: Version not found"}, {5, "Read Failed: U16"},  {12, "Read Failed: std::vector"},
        {20, "Read Failed: U8"},               {28, "Read Failed: double"}, {39, "Read Failed: double"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        GameTools::EventMessage message;
        try {
            NET::Serializer::FromData(NET::Data(row.size, body.GetBytes()), message);
            ADD_FAILURE() << "no exception";
        } catch (const NET::Serializer::Exception& e) {
            EXPECT_EQ(std::string(e.what()), row.text);
        }
    }
}

TEST_F(EventMessageTest, SentAsAnActionWithTheTypeByteInFront)
{
    NFWTEST::BoundClient client;
    client.InitializeConnection();
    const GameTools::EventMessage message = From(Make("Ping", {}));
    GameTools::SendEventMessage(client, 6, message);
    const auto sent = client.SentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, 65);
    // What is sent is the type byte 6 followed by the unchanged message body, under action id 65.
    EXPECT_EQ(Hex(NET::Data(static_cast<unsigned int>(sent[0].second.size()), sent[0].second.data())),
              "06 " + Hex(Encode(message)));

    // An empty Lua object is refused before anything is sent, so the count stays at one.
    EXPECT_THROW(GameTools::SendEventFromLua(client, 7, LuaPlus::LuaObject()), LuaPlus::LuaArgumentError);
    EXPECT_EQ(client.SentMessages().size(), 1u);
}

} // namespace
