/*
 * Lets a test drive the hub's avatar client from Lua or C++ and see both ends of the traffic.
 * Requests go out through the recording connection, where LastSent and Decode read them back;
 * script callbacks append lines that Calls collects. The constructor sets up the type names, the
 * Lua objects and the recorders, but the client has no connection until the test calls Connect.
 * The destructor unties the client and the scripts from the hub while the Lua state and the
 * connection still exist, because the HubTest base releases the hub only afterwards.
 */
#pragma once

// The hub's avatar client bound to a recording interface whose timers follow
// a manual clock, its table "Avatar" in a fresh Lua state, and scripts that
// write every callback they get into the global list "calls".

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/avatar/ClientAvatarService.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/msg/AvatarCharacteristicsMessage.h"
#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/onlineframework/AvatarClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace OFWTEST {

constexpr std::uint32_t kAvatarStream = 4;

class AvatarTest : public HubTest
{
protected:
    AvatarTest() : state(LuaPlus::LuaState::Create(true))
    {
        const std::string bimap = folder.WriteFile("bimap.cfg", "[AvatarType]\nRegular=3\nRookie=4\n"
                                                                "[Activity]\nSoccer=1\n"
                                                                "[AttributeType]\nStrength=11\nHeight=12\n"
                                                                "Motto=21\nHair=22\nHead=23\n");
        Avatar::ClientAvatarService::InitializeBimap(bimap);
        // Comes before the script below, which assigns into Client.Avatar and would raise an error
        // if that table did not exist.
        hub->RegisterLuaObjects(state);
        // The recording script goes first because the lines after it call Record at once. The two
        // list callbacks keep their table in blockedTable or friendTable and record just the first
        // argument, so a call with 3 and a table gives "ReplyBlockedList 3" and Eval can look into
        // the table.
        Run(std::string(kRecordCallsScript) +
            "for _, name in ipairs({'ReplyCreateAvatarError', 'ReplyDeleteAvatar', 'ReplyChangeHairError',\n"
            "  'ReplyChangeHeadError', 'ReplyChangeNationalityError', 'ReplyChangeHair', 'ReplyChangeHead',\n"
            "  'ReplyChangeNationality', 'ReplyAddFriend', 'FillAvatarError', 'FillAvatarTimeout', 'ReplyActivity',\n"
            "  'ReplyActivitiesStatistics', 'ReplyCreateAvatar', 'EventAvatarUpdated'}) do\n"
            "  Client.Avatar[name] = Record(name)\n"
            "end\n"
            "Meridel = {BlockedAvatar = {ReplyBlockedList = function(c, t) blockedTable = t Record('ReplyBlockedList')(c) end,\n"
            "  BlockReply = Record('BlockReply'), UnblockReply = Record('UnblockReply')},\n"
            "  FriendList = {ReplyFriendList = function(c, t) friendTable = t Record('ReplyFriendList')(c) end}}\n"
            "callback = Record('callback')\n");
    }
    ~AvatarTest() override
    {
        hub->GetZoneClient().SetAvatar(nullptr);
        // The interface goes before the hub does.
        Client().Unbind();
        // Script references belong to the state, so they are let go before it is destroyed.
        hub->ReleaseScriptReferences();
        LuaPlus::LuaState::Destroy(state);
        // Element tables cache their metatables by state.
        LUA::ResetMetatableCaches();
    }

    OnlineFramework::AvatarClient& Client() { return hub->GetAvatarClient(); }
    OnlineFramework::AvatarRequestHandler& Handler() { return Client().GetAvatarRequestHandler(); }
    void Connect() { Client().SetConnection(&connection, kAvatarStream, {"AVA"}); }

    // Runs the chunk; its error text, empty on success.
    std::string Run(const std::string& code)
    {
        return OFWTEST::RunProtected(state, code);
    }
    LuaPlus::LuaObject Global(const char* name) { return state->GetGlobal(name); }
    // The value of a Lua expression as text ("nil" for nil).
    std::string Eval(const std::string& expression)
    {
        // The value passes through the global "result", which each call overwrites: Eval("1 + 1")
        // gives "2". An expression that raises an error fails the test and leaves "result" as it
        // was.
        EXPECT_EQ(Run("result = tostring(" + expression + ")"), "") << expression;
        return Global("result").ToString();
    }
    std::vector<std::string> Calls() { return TakeCalls(state); }

    // Shares its name with the namespace Avatar. A lookup before :: ignores functions, so
    // Avatar::ClientAvatarService in the constructor still finds the namespace.
    static MESSAGE::AvatarCharacteristicsMessage Avatar(std::uint32_t id, const std::string& name,
                                                        std::uint32_t correlator = 0)
    {
        MESSAGE::AvatarCharacteristicsMessage message(id);
        message.name = name;
        message.correlator = correlator;
        return message;
    }
    // The body of the last message sent, with its type.
    std::pair<std::uint8_t, std::string> LastSent() const
    {
        // Takes the first message of the newest packet. Type 0 with an empty body means that
        // nothing was sent.
        const std::vector<NETTEST::SentPacket> sent = connection.GetSent();
        if (sent.empty() || sent.back().messages.empty())
            return {0, std::string()};
        return sent.back().messages.front();
    }
    template <class T>
    static T Decode(const std::string& bytes)
    {
        T value;
        NET::Serializer::FromData(NET::Data(static_cast<unsigned int>(bytes.size()), bytes.data()), value);
        return value;
    }

    LuaPlus::LuaState* state;
    NETTEST::ManualTimerClock clock{true};
    // Declared after clock because it takes the clock's reactor; members are destroyed in reverse
    // order, so the reactor also outlives it.
    NETTEST::RecordingClientInterface connection{clock.GetReactor()};
};

} // namespace OFWTEST
