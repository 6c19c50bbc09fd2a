// Saves, gets and deletes of the data backup client meet replies, errors
// and time-outs in any order. Checked: never two saves of one kind in
// flight, and once every save has succeeded the server copy holds every
// local value.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <ace/INET_Addr.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <log4cxx/logger.h>

#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/ClientDataBackupClient.h"
#include "library/dev/src/sys/SystemInit.h"

namespace {

using OnlineFramework::BackupValues;
using OnlineFramework::ClientDataBackupClient;
using OnlineFramework::ClientDataBackupResponseHandler;
using OnlineFramework::RequestInfos;

// Lives for the whole process, while each input builds its own Session and script table on it.
LuaPlus::LuaState* state = nullptr;

// Notes which get or delete a correlator stands for, so that Succeed can call the matching reply
// method. Saves need no entry, as their pending request is marked.
enum class Sent
{
    AvatarGet,
    AvatarDelete,
    AvatarDeleteAll,
    AccountGet,
    AccountDelete,
    AccountDeleteAll,
};

// Requests are queued on a transport that is never pumped: nothing leaves.
struct Session
{
    Session()
    {
        client.SetJavaConnectionParameters("127.0.0.1", 9, "/net/perform", 1, false, ACE_INET_Addr(), false);
        LuaPlus::LuaObject table;
        table.AssignNewTable(state);
        client.RegisterLua(table);
    }
    // The Lua state outlives the session, so the client lets go of its script references before it
    // is destroyed.
    ~Session() { client.ResetScriptReferences(); }

    ClientDataBackupResponseHandler& Handler() { return client.GetHandler(); }

    void CheckOneSaveAKind()
    {
        // Recounts the saves from the pending requests and compares the result with the handler's
        // own flags, so a flag left set or cleared too early is noticed at the step that caused
        // it.
        int avatarSaves = 0;
        int accountSaves = 0;
        for (const auto& entry : Handler().pendingRequests)
            if (entry.second.save)
                ++(entry.second.account ? accountSaves : avatarSaves);
        if (avatarSaves > 1 || accountSaves > 1)
            __builtin_trap();
        // After the check above each count is 0 or 1, and each flag must be true exactly when its
        // count is 1.
        if (Handler().avatarSaveInFlight != (avatarSaves == 1) || Handler().accountSaveInFlight != (accountSaves == 1))
            __builtin_trap();
    }

    // A reply of the right kind for the pending request.
    void Succeed(unsigned int correlator, const RequestInfos& request, const BackupValues& received)
    {
        // Saves are recognised by the request's own flags, which also covers saves the client
        // starts by itself after a reply and which the sent map never sees.
        if (request.save) {
            if (request.account)
                Handler().SetAccountValues(correlator);
            else
                Handler().SetAvatarValues(correlator);
            return;
        }
        const auto kind = sent.find(correlator);
        // With no record of the kind there is no reply to choose, so the handler is not called.
        if (kind == sent.end())
            return;
        switch (kind->second) {
        case Sent::AvatarGet: Handler().GetAvatarValues(correlator, received); break;
        case Sent::AvatarDelete: Handler().DeleteAvatarValue(correlator); break;
        case Sent::AvatarDeleteAll: Handler().DeleteAllAvatarValues(correlator); break;
        case Sent::AccountGet: Handler().GetAccountValues(correlator, received); break;
        case Sent::AccountDelete: Handler().DeleteAccountValue(correlator); break;
        case Sent::AccountDeleteAll: Handler().DeleteAllAccountValues(correlator); break;
        }
    }

    // Every save to its success, then saves of what is left, until none goes.
    void Drain()
    {
        // Each round answers everything pending, then tries to save again. The limit turns an
        // endless cycle of saves into a trap instead of a hang.
        for (int round = 0; round < 64; ++round) {
            while (!Handler().pendingRequests.empty()) {
                const auto first = Handler().pendingRequests.begin();
                const unsigned int correlator = first->first;
                // Key and request are copied because the reply may remove the entry, which would
                // leave the iterator dangling.
                const RequestInfos request = first->second;
                Succeed(correlator, request, BackupValues());
                // Erasing by key does nothing if the reply already removed the entry. If it did
                // not, this still lets the loop move on.
                Handler().pendingRequests.erase(correlator);
                CheckOneSaveAKind();
            }
            unsigned int second = 0;
            // Account 3 and avatars 1 and 2 are the only ids LLVMFuzzerTestOneInput uses. An id
            // added there must be added here too, or its values might never be saved.
            bool sentOne = client.SaveAccount(3, RequestInfos(), second) != 0;
            for (std::uint32_t avatar : {1u, 2u})
                sentOne = client.SaveAvatar(avatar, RequestInfos(), second) != 0 || sentOne;
            // Nothing was sent after the pending list was emptied and nothing is queued, so all
            // saves have finished when this returns.
            if (!sentOne && client.CountQueuedSaves(false) == 0 && client.CountQueuedSaves(true) == 0)
                return;
        }
        __builtin_trap(); // saves that never end
    }

    // Checks one direction only: the server copy may hold more than the local values. Looking up
    // with [] can add entries to the server maps, so this runs last, once Drain is done.
    void CheckServerHoldsLocalValues()
    {
        for (const auto& [avatar, values] : Handler().avatarValues)
            for (const auto& [key, value] : values)
                if (Handler().serverAvatarValues[avatar][key] != value)
                    __builtin_trap();
        for (const auto& [key, value] : Handler().accountValues)
            if (Handler().serverAccountValues[key] != value)
                __builtin_trap();
    }

    ClientDataBackupClient client;
    // Filled from the correlators that the Send calls return in LLVMFuzzerTestOneInput.
    std::map<unsigned int, Sent> sent;
};

BackupValues SomeValues(FuzzedDataProvider& input)
{
    // A tiny set makes collisions likely. The keys "a" and "b" are also the ones the single-value
    // deletes use.
    static const char* const kKeys[] = {"a", "b", "ab", ""};
    static const char* const kValues[] = {"", "1", "2", "x"};
    BackupValues values;
    const int count = input.ConsumeIntegralInRange(0, 3);
    // A repeated key overwrites, so three draws may leave a single entry. In C++17 the right side
    // is evaluated first, so the value index is drawn before the key index.
    for (int i = 0; i < count; ++i)
        values[kKeys[input.ConsumeIntegralInRange(0, 3)]] = kValues[input.ConsumeIntegralInRange(0, 3)];
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SYS::Initialize();
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    NET::Initialize();
    state = LuaPlus::LuaState::Create(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    Session session;
    ClientDataBackupResponseHandler& handler = session.Handler();
    ClientDataBackupClient& client = session.client;
    // The step limit bounds the work for long inputs; an input that runs dry ends the loop early
    // and still goes through Drain.
    for (int step = 0; step < 200 && input.remaining_bytes() > 0; ++step) {
        const std::uint32_t avatar = input.ConsumeIntegralInRange<std::uint32_t>(1, 2);
        unsigned int second = 0;
        switch (input.ConsumeIntegralInRange(0, 14)) {
        case 0: {
            const BackupValues values = SomeValues(input);
            // Merges into the local values and sends nothing. They stay unsaved until a save step
            // or Drain.
            for (const auto& [key, value] : values)
                handler.avatarValues[avatar][key] = value;
            break;
        }
        case 1:
            for (const auto& [key, value] : SomeValues(input))
                handler.accountValues[key] = value;
            break;
        case 2: client.SaveAvatar(avatar, RequestInfos(), second); break;
        case 3: client.SaveAccount(3, RequestInfos(), second); break;
        case 4: session.sent[client.SendGetAllAvatarValues(avatar, RequestInfos())] = Sent::AvatarGet; break;
        case 5: session.sent[client.SendGetAllAccountValues(3, RequestInfos())] = Sent::AccountGet; break;
        case 6: session.sent[client.SendDeleteAvatarValue(avatar, "a", RequestInfos())] = Sent::AvatarDelete; break;
        case 7: session.sent[client.SendDeleteAllAvatarValues(avatar, RequestInfos())] = Sent::AvatarDeleteAll; break;
        case 8: session.sent[client.SendDeleteAccountValue(3, "b", RequestInfos())] = Sent::AccountDelete; break;
        case 9: session.sent[client.SendDeleteAllAccountValues(3, RequestInfos())] = Sent::AccountDeleteAll; break;
        case 10:
        case 11:
        case 12: {
            if (handler.pendingRequests.empty())
                break;
            // The check for an empty map above is needed because size() - 1 would wrap around to a
            // huge upper bound.
            const std::size_t index = input.ConsumeIntegralInRange<std::size_t>(0, handler.pendingRequests.size() - 1);
            const auto chosen = std::next(handler.pendingRequests.begin(), static_cast<std::ptrdiff_t>(index));
            // Copied before the outcome is delivered, as the handler may drop the entry while it
            // works.
            const unsigned int correlator = chosen->first;
            const RequestInfos request = chosen->second;
            // Success, an error or a time-out, for any pending request and not just the oldest, so
            // answers can arrive out of order.
            const int outcome = input.ConsumeIntegralInRange(0, 2);
            if (outcome == 0)
                session.Succeed(correlator, request, SomeValues(input));
            else if (outcome == 1)
                handler.HandleError(correlator, 0, 2, "x");
            else
                handler.HandleTimeout(correlator);
            break;
        }
        // May run while requests are pending, so their answers can arrive after the caches were
        // cleared.
        case 13: handler.ClearAllCaches(); break;
        default:
            // A late answer of a request that has ended.
            handler.SetAvatarValues(0xFFFFFFF0u);
            handler.HandleTimeout(0xFFFFFFF1u);
            break;
        }
        // Runs after each step, including those that found nothing pending, and so also shows
        // whether a late answer disturbed the in-flight flags.
        session.CheckOneSaveAKind();
    }
    // Must come before the final check, since local values may still be unsaved or have a failed
    // save behind them.
    session.Drain();
    session.CheckServerHoldsLocalValues();
    return 0;
}
