#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/net/Data.h"
#include "library/dev/src/onlineframework/testing/ReplyTable.h"
#include "server/CannedData.h"
#include "server/Session.h"

namespace BriskServer {

// One back-end call: the session header's code and correlator and the one
// application message of the request.
struct BackEndCall
{
    std::string serviceCode = std::string(3, '\0');
    std::uint8_t command = 0;
    std::uint32_t correlator = 0;
    NET::Data body;
};

// The session and application layers of a request body (4-byte message
// lengths); false with the reason when they do not end exactly at its end
// or hold other than one message.
bool DecodeBackEndCall(const char* bytes, std::size_t size, BackEndCall& out, std::string& reason);
// The reply body: the call's code and correlator, one message of `command`.
std::string EncodeBackEndReply(const BackEndCall& call, std::uint8_t command, const std::string& body);

// Answers the back-end calls on the server's loop thread: canned data
// first, then the scripted rows, else the refusal. Takes no lock.
class BackEndDispatcher
{
public:
    // The error codes of category 1.
    enum ErrorCode : std::int32_t {
        kNotServed = 1,
        kUnknownAvatar = 2,
        kAvatarNotOnline = 3,
        kUnknownQuest = 4,
        kQuestNotTaken = 5,
        kUnreadableRequest = 6,
    };

    // `sessions`: where the quest changes look for the avatar's live
    // session (none: no avatar is online).
    explicit BackEndDispatcher(const CannedData& data, SessionTable* sessions = nullptr);

    // The rows of a replies file; false with "<file>:<line>: <reason>".
    bool LoadReplies(const std::string& path, std::string& error);
    OnlineFramework::Testing::ReplyTable& GetReplies() { return replies; }

    // `caller`: the session of a call through the proxy, which changes
    // quests of its own selected avatar only; null on the direct road, which
    // carries no identity: then the avatar must be selected on some session.
    JavaNET::Testing::BackEndAnswer Answer(const BackEndCall& call, const Session* caller = nullptr);

    // A quest an avatar took while the program runs.
    struct TakenQuest
    {
        bool active = false;
    };
    const std::map<std::int32_t, TakenQuest>* FindTakenQuests(std::uint32_t avatar) const;
    // Forgets every taken quest (the fuzz target starts each input afresh).
    void ClearTakenQuests() { taken.clear(); }

private:
    bool AnswerFromCannedData(const BackEndCall& call, const Session* caller, JavaNET::Testing::BackEndAnswer& out);
    JavaNET::Testing::BackEndAnswer AnswerInventory(const BackEndCall& call) const;
    JavaNET::Testing::BackEndAnswer AnswerQuest(const BackEndCall& call, const Session* caller);
    bool IsOnline(std::uint32_t avatar, const Session* caller) const;
    bool HasRow(const BackEndCall& call) const;

    const CannedData& data;
    SessionTable* sessions;
    OnlineFramework::Testing::ReplyTable replies;
    // By avatar, then quest id.
    std::map<std::uint32_t, std::map<std::int32_t, TakenQuest>> taken;
};

} // namespace BriskServer
