/*
 * Drives the script table `DB` with Lua snippets and plays the server by calling the response
 * handler directly, so a test decides when a request succeeds, fails or times out. Run issues the
 * requests and leaves their correlators in Lua globals; Number reads them back for the handler's
 * reply, error and time-out methods. The Lua callbacks append to the table `log`, which Log joins
 * into one string, so their order is checked as well as their arguments. The handler's value maps
 * and pendingRequests are also read directly, to see what would be sent and what counts as known
 * to the server.
 */
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/ClientDataBackupClient.h"
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"

namespace {

using OnlineFramework::BackupValues;

// Being a base class, it is constructed before the fixture's members, so the network runs before
// the back end and the client are built.
struct BackupNetworkStarted
{
    BackupNetworkStarted() { OFWTEST::StartNetwork(); }
};

// The client's table in a fresh state's "Client"; its requests are queued
// (never pumped), and the replies are handed to its handler here.
class DataBackupClientTest : public ::testing::Test, private BackupNetworkStarted
{
protected:
    DataBackupClientTest() : state(LuaPlus::LuaState::Create(true))
    {
        client.SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), backEnd.GetPath(), 1, false,
                                           ACE_INET_Addr(), false);
        LuaPlus::LuaObject table = state->GetGlobals().CreateTable("Client");
        client.RegisterLua(table);
        // `failed` passes its third argument through tostring because a time-out supplies nil
        // there, and concatenating nil would raise a Lua error inside the callback.
        EXPECT_EQ(state->DoString("log = {} "
                                  "function ok(c) log[#log + 1] = 'ok ' .. tostring(c) end "
                                  "function failed(c, t, k, d) log[#log + 1] = 'failed ' .. c .. ' ' .. tostring(k) end "
                                  "function got(c, values) gotValues = values log[#log + 1] = 'got ' .. c end "
                                  "DB = Client.DataBackup"),
                  0);
    }
    ~DataBackupClientTest() override
    {
        // The client is a member and outlives this body, so its references into the state must go
        // before the state is destroyed.
        client.ResetScriptReferences();
        LuaPlus::LuaState::Destroy(state);
    }

    std::string Run(const std::string& code)
    {
        // Gives back the error text of the script, which is empty when it ran through; tests
        // compare it with "" or expect it to differ.
        return OFWTEST::RunProtected(state, code);
    }
    double Number(const char* name) { return state->GetGlobal(name).ToNumber(); }
    // Does not clear the Lua table, so each call returns all the entries since the fixture was
    // built.
    std::string Log()
    {
        EXPECT_EQ(state->DoString("logText = table.concat(log, ';')"), 0);
        return state->GetGlobal("logText").ToString();
    }
    OnlineFramework::ClientDataBackupResponseHandler& Handler() { return client.GetHandler(); }
    // Pass only a correlator that is still pending: the index operator would add an empty entry
    // for an unknown one and upset later size checks.
    const BackupValues& PendingValues(double correlator)
    {
        return Handler().pendingRequests[static_cast<unsigned int>(correlator)].values;
    }

    // Members are destroyed in reverse order, so the client goes before the back end whose port it
    // was given.
    JavaNET::Testing::FakeBackEnd backEnd;
    LuaPlus::LuaState* state;
    OnlineFramework::ClientDataBackupClient client;
};

// SaveAvatarValues has three results here: 0 when there is no change to send, -1 when the save has
// to wait behind another, and otherwise the correlator of the request.
TEST_F(DataBackupClientTest, SaveSendsOnlyChangesOneAtATime)
{
    TST::LogCapture log;
    // Nothing to save: 0 at once, the callback with 0, nothing queued.
    EXPECT_EQ(Run("r = DB:SaveAvatarValues(7, ok, failed)"), "");
    EXPECT_EQ(Number("r"), 0);
    EXPECT_EQ(Log(), "ok 0");
    EXPECT_TRUE(Handler().pendingRequests.empty());

    // Two requests first, so that the save is correlator 3.
    EXPECT_EQ(Run("DB:GetAllAccountValuesFromServer(1, got, failed) DB:GetAllAccountValuesFromServer(1, got, failed) "
                  "DB:SetAvatarValues(7, {a = '1', b = '2', [3] = 'x', c = 4}) c1 = DB:SaveAvatarValues(7, ok, failed)"),
              "");
    EXPECT_EQ(Number("c1"), 3);
    EXPECT_EQ(log.Count("DoSaveAvatarValues, reqId : 3", "DEBUG", "Quarrow.OFW"), 1);
    // Only string keys with string values are taken over: `[3] = 'x'` and `c = 4` are missing from
    // the request.
    EXPECT_EQ(PendingValues(3), (BackupValues{{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(Handler().avatarSaveInFlight);

    // The sent values count as the server's: no change, then -1 after one.
    EXPECT_EQ(Run("r2 = DB:SaveAvatarValues(7, ok, failed)"), "");
    EXPECT_EQ(Number("r2"), 0);
    EXPECT_EQ(Run("DB:SetAvatarValues(7, {b = '20'}) r3, s3 = DB:SaveAvatarValues(7, ok, failed)"), "");
    EXPECT_EQ(Number("r3"), -1);
    EXPECT_TRUE(state->GetGlobal("s3").IsNil());
    EXPECT_EQ(client.CountQueuedSaves(false), 1u);

    // A value set while the second waits is still a change afterwards.
    EXPECT_EQ(Run("DB:SetAvatarValues(7, {d = '4'})"), "");
    // The reply ends request 3 and sends the waiting save within the same call, which is why the
    // map still holds three requests.
    Handler().SetAvatarValues(3);
    EXPECT_FALSE(Handler().pendingRequests.count(3));
    ASSERT_EQ(Handler().pendingRequests.size(), 3u); // the two gets and the queued save, sent
    // The script got -1 for the waiting save, so its correlator is read from the map; the newest
    // request has the highest key.
    const unsigned int c2 = Handler().pendingRequests.rbegin()->first;
    // The waiting save carries the changes from the time of its call, so `d`, set later, is left
    // for the save after it.
    EXPECT_EQ(PendingValues(c2), (BackupValues{{"b", "20"}}));
    EXPECT_TRUE(Handler().avatarSaveInFlight);
    Handler().SetAvatarValues(c2);
    EXPECT_EQ(Run("c4 = DB:SaveAvatarValues(7, ok, failed)"), "");
    EXPECT_EQ(PendingValues(Number("c4")), (BackupValues{{"d", "4"}}));
    Handler().SetAvatarValues(static_cast<unsigned int>(Number("c4")));
    EXPECT_EQ(Handler().serverAvatarValues[7], Handler().avatarValues[7]);
    // The two `ok 0` entries come from the saves without changes; the save that returned -1 logs
    // only when its own reply arrives, with c2.
    EXPECT_EQ(Log(), "ok 0;ok 0;ok 3;ok " + std::to_string(c2) + ";ok " + std::to_string(int(Number("c4"))));
}

TEST_F(DataBackupClientTest, FailedSaveSendsTheSameChangesAgain)
{
    EXPECT_EQ(Run("DB:SetAccountValues({k = 'v', e = ''}) c1 = DB:SaveAccountValues(9, ok, failed)"), "");
    const unsigned int c1 = static_cast<unsigned int>(Number("c1"));
    EXPECT_EQ(PendingValues(c1), (BackupValues{{"e", ""}, {"k", "v"}}));
    // The first save is still in flight, but its values already count as sent, so the same call
    // finds no change and returns 0.
    EXPECT_EQ(Run("r = DB:SaveAccountValues(9, ok, failed)"), "");
    EXPECT_EQ(Number("r"), 0);
    Handler().HandleError(c1, 1, 5, "down");
    EXPECT_FALSE(Handler().accountSaveInFlight);
    // The error takes the sent values back out of the server's map; otherwise the next save would
    // find no difference and send nothing.
    EXPECT_TRUE(Handler().serverAccountValues.empty());
    EXPECT_EQ(Run("c2 = DB:SaveAccountValues(9, ok, failed)"), "");
    EXPECT_EQ(PendingValues(Number("c2")), (BackupValues{{"e", ""}, {"k", "v"}}));
    Handler().HandleTimeout(static_cast<unsigned int>(Number("c2")));
    // The error reports its third argument, 5, while the time-out reports nil, shown as text.
    EXPECT_EQ(Log(), "ok 0;failed " + std::to_string(c1) + " 5;failed " + std::to_string(int(Number("c2"))) + " nil");
    // Account lookups leave empty values out.
    EXPECT_EQ(Run("found = DB:GetAccountValues({'k', 'e', 'none'})"), "");
    EXPECT_EQ(std::string(state->GetGlobal("found")["k"].ToString()), "v");
    EXPECT_TRUE(state->GetGlobal("found")["e"].IsNil());
}

// A get and a save are pending together while a second save waits, to show that the queue follows
// the save's correlator and not the end of just any request.
TEST_F(DataBackupClientTest, OnlyASavesOwnEndLetsTheNextSaveGo)
{
    EXPECT_EQ(Run("g = DB:GetAllAvatarValuesFromServer(7, got, failed) DB:SetAvatarValues(7, {a = '1'}) "
                  "c1 = DB:SaveAvatarValues(7, ok, failed) DB:SetAvatarValues(7, {a = '2'}) "
                  "r = DB:SaveAvatarValues(7, ok, failed)"),
              "");
    EXPECT_EQ(Number("r"), -1);
    // The get's time-out ends the get only.
    Handler().HandleTimeout(static_cast<unsigned int>(Number("g")));
    EXPECT_TRUE(Handler().avatarSaveInFlight);
    EXPECT_EQ(client.CountQueuedSaves(false), 1u);
    EXPECT_EQ(Handler().pendingRequests.size(), 1u);
    // A late reply of an ended request changes nothing.
    Handler().SetAvatarValues(4000);
    EXPECT_TRUE(Handler().avatarSaveInFlight);
    Handler().SetAvatarValues(static_cast<unsigned int>(Number("c1")));
    EXPECT_EQ(client.CountQueuedSaves(false), 0u);
    EXPECT_EQ(Handler().pendingRequests.size(), 1u);
    EXPECT_EQ(Handler().pendingRequests.begin()->second.values, (BackupValues{{"a", "2"}}));
    // The second save has been sent but not answered, so it has no entry yet.
    EXPECT_EQ(Log(), "failed " + std::to_string(int(Number("g"))) + " nil;ok " + std::to_string(int(Number("c1"))));
}

TEST_F(DataBackupClientTest, LookupsRepliesAndCaches)
{
    EXPECT_EQ(Run("DB:SetAvatarValues(7, {abc = '1', xbz = '2', b = '', q = '3'}) "
                  "all = DB:GetAvatarValues(7, {''}) some = DB:GetAvatarValues(7, {'b', 'q', 'nothing'}) "
                  "none = DB:GetAvatarValues(8, {''})"),
              "");
    int count = 0;
    for (const char* key : {"abc", "xbz", "b", "q"})
        count += state->GetGlobal("all")[key].IsString() ? 1 : 0;
    EXPECT_EQ(count, 4);
    // "b" has no value: every key containing it, itself included.
    LuaPlus::LuaObject some = state->GetGlobal("some");
    EXPECT_TRUE(some["abc"].IsString() && some["xbz"].IsString() && some["b"].IsString() && some["q"].IsString());
    EXPECT_TRUE(state->GetGlobal("none")["abc"].IsNil());
    // Wrong argument types, a string as the id and a table as the key, end in a script error.
    EXPECT_NE(Run("DB:GetAvatarValues('x', {})"), "");
    EXPECT_NE(Run("DB:DeleteAvatarValue(7, {}, ok)"), "");

    EXPECT_EQ(Run("g = DB:GetAllAvatarValuesFromServer(7, got, failed) d = DB:DeleteAvatarValue(7, 'q', ok) "
                  "da = DB:DeleteAllAvatarValues(7, ok)"),
              "");
    // The reply overwrites the local `abc`, '1' before, and adds `new` to both the local and the
    // server's map.
    Handler().GetAvatarValues(static_cast<unsigned int>(Number("g")), {{"abc", "server"}, {"new", "n"}});
    EXPECT_EQ(std::string(state->GetGlobal("gotValues")["new"].ToString()), "n");
    EXPECT_EQ(Handler().avatarValues[7]["abc"], "server");
    EXPECT_EQ(Handler().serverAvatarValues[7]["new"], "n");
    Handler().DeleteAvatarValue(static_cast<unsigned int>(Number("d")));
    EXPECT_FALSE(Handler().avatarValues[7].count("q"));
    Handler().DeleteAllAvatarValues(static_cast<unsigned int>(Number("da")));
    // Counted with pairs, since Lua's length operator does not count string keys.
    EXPECT_EQ(Run("after = DB:GetAvatarValues(7, {''}) n = 0 for _ in pairs(after) do n = n + 1 end"), "");
    EXPECT_EQ(Number("n"), 0);
    // The whole entry of 7 is gone, not just emptied; count is used because indexing would create
    // it again.
    EXPECT_FALSE(Handler().serverAvatarValues.count(7));

    // An account reply without request still fills the account maps.
    Handler().GetAccountValues(5000, {{"k", "v"}});
    EXPECT_EQ(Handler().accountValues["k"], "v");
    EXPECT_EQ(Run("DB:ClearAllCaches()"), "");
    EXPECT_TRUE(Handler().accountValues.empty() && Handler().serverAccountValues.empty());
}

TEST_F(DataBackupClientTest, FailingCallbacksAreLoggedAndTheReplyGoesOn)
{
    TST::LogCapture log;
    EXPECT_EQ(Run("DB:SetAvatarValues(7, {a = '1'}) "
                  "c1 = DB:SaveAvatarValues(7, function() error('boom') end, function() error('bang') end)"),
              "");
    const unsigned int c1 = static_cast<unsigned int>(Number("c1"));
    Handler().HandleError(c1, 0, 2, "x");
    EXPECT_EQ(log.Count("DataBackupError:", "ERROR", "Quarrow.OFW"), 1);
    // An error raised in the callback must not leave the flag set, or the next save would wait for
    // a reply that has already come.
    EXPECT_FALSE(Handler().avatarSaveInFlight);
    EXPECT_EQ(Run("c2 = DB:SaveAvatarValues(7, function() error('boom') end, function() error('bang') end)"), "");
    Handler().SetAvatarValues(static_cast<unsigned int>(Number("c2")));
    EXPECT_EQ(Handler().serverAvatarValues[7]["a"], "1");
    // The first assignment to c3 is overwritten by the save's correlator. The success callback may
    // be nil.
    EXPECT_EQ(Run("c3 = DB:SetAvatarValues(7, {a = '2'}) c3 = DB:SaveAvatarValues(7, nil, function() error('t') end)"), "");
    Handler().HandleTimeout(static_cast<unsigned int>(Number("c3")));
    EXPECT_EQ(log.Count("DataBackupTimeout:", "ERROR", "Quarrow.OFW"), 1);
    // After the release a late reply calls nothing into the closed state.
    EXPECT_EQ(Run("c4 = DB:SaveAvatarValues(7, ok, failed)"), "");
    // The destructor calls this again, so a second release has to be harmless.
    client.ResetScriptReferences();
    Handler().SetAvatarValues(static_cast<unsigned int>(Number("c4")));
    EXPECT_EQ(Log(), "");
}

} // namespace
