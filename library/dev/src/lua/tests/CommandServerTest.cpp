#include "library/dev/src/lua/CommandServer.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lua/tests/support/ConsoleClient.h"
#include "library/dev/src/testsupport/Descriptors.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/testsupport/WaitUntil.h"

namespace {

const char* const kPrompt = "\n> ";

class CommandServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true, false);
        server.SetScriptState(state);
        server.SetBasePort(LUATEST::TestBasePort());
        server.Start();
        ASSERT_TRUE(server.IsListening());
    }

    void TearDown() override
    {
        server.Stop();
        LuaPlus::LuaState::Destroy(state);
    }

    std::unique_ptr<LUATEST::ConsoleClient> Connect()
    {
        auto client = std::make_unique<LUATEST::ConsoleClient>([this] { server.Poll(); });
        EXPECT_TRUE(client->Connect(server.GetListeningPort()));
        EXPECT_EQ(client->ReadUntilEnd(kPrompt), kPrompt);
        client->Take();
        return client;
    }

    // The error text of a chunk run in the state, "" when it ran.
    std::string Run(const std::string& chunk)
    {
        lua_State* L = state->GetCState();
        std::string error;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        return error;
    }

    LuaPlus::LuaState* state = nullptr;
    LUA::CommandServer server;
};

TEST_F(CommandServerTest, ConnectionIsGreetedByThePrompt)
{
    LUATEST::ConsoleClient client([this] { server.Poll(); });
    ASSERT_TRUE(client.Connect(server.GetListeningPort()));
    EXPECT_EQ(client.ReadUntilEnd(kPrompt), "\n> ");
    client.Send("return 6*7\n");
    EXPECT_EQ(client.ReadUntilEnd("42\n> "), "\n> 42\n> ");
    EXPECT_EQ(server.GetNumConnections(), 1u);
}

// Rows run in order on one connection and one state. Every piece is sent on
// its own; nothing may be answered before the last piece arrives.
TEST_F(CommandServerTest, LinesBlocksAndAnswers)
{
    struct Row
    {
        std::vector<std::string> pieces;
        std::string reply;   // the whole reply, or for errors a part of the error text
        bool error = false;  // answered as an error line followed by the prompt
    };
    const Row rows[] = {
        {{"a = 1\nb = 2\n"}, kPrompt},
        {{"return a + b\n"}, "3\n> "},
        {{"return 1", "0"}, ""},
        {{"\n"}, "10\n> "},
        {{"return {}\n"}, kPrompt},
        {{"return 1, 'second'\n"}, "second\n> "},
        {{"return 'crlf'\r\n"}, "crlf\n> "},
        {{"return 'split'\r", "\n"}, "split\n> "},
        {{"<<END\n", "s = 0\nfor i = 1, 3 do\n", "s = s + i\nend\n", "END\n"}, kPrompt},
        {{"return s\n"}, "6\n> "},
        // Only a line holding exactly the marker, after a line feed, closes the block.
        {{"<<EOF\nreturn [[\nEOF \nEOF2\n]]\nEOF\n"}, "EOF \nEOF2\n\n> "},
        {{"<< X\nreturn 'spaced marker'\n X\n"}, "spaced marker\n> "},
        {{"<<\n"}, "End marker not specified\n"},
        {{"return 'still here'\n"}, "still here\n> "},
        // "<<" after other lines of the same read is just code.
        {{"x = 5\n<<END\n"}, "unexpected symbol near '<'", true},
        {{"return x\n"}, "\n> "},
        {{"local client = ...\nclient:Send('hi')\n"}, "hi\n> \n> "},
        {{"local client = ...\nclient:Send(5)\n"}, "bad argument #1 to 'Send'", true},
        {{"error('boom')\n"}, "boom", true},
        {{"return +\n"}, "unexpected symbol", true},
    };
    auto client = Connect();
    for (const Row& row : rows) {
        std::string sent;
        for (const std::string& piece : row.pieces)
            sent += piece;
        SCOPED_TRACE(sent);
        TST::LogCapture capture;
        for (std::size_t i = 0; i + 1 < row.pieces.size(); ++i) {
            client->Send(row.pieces[i]);
            EXPECT_EQ(client->ReadFor(30), "") << "answered before the last piece";
        }
        client->Send(row.pieces.back());
        if (row.reply.empty()) {
            EXPECT_EQ(client->ReadFor(30), "");
            continue;
        }
        if (!row.error) {
            EXPECT_EQ(client->ReadUntilEnd(row.reply), row.reply);
            client->Take();
            continue;
        }
        const std::string reply = client->ReadUntilEnd(std::string("\n") + kPrompt);
        client->Take();
        EXPECT_NE(reply.find(row.reply), std::string::npos) << reply;
        ASSERT_GE(reply.size(), 4u);
        const std::string text = reply.substr(0, reply.size() - 4);
        EXPECT_EQ(reply, text + "\n\n> ");
        EXPECT_TRUE(capture.Contains(text, "ERROR", "Quarrow.LUA.Exception")) << capture.Dump();
    }
    EXPECT_TRUE(server.GetNumConnections() == 1u && !client->ClosedByPeer());
}

TEST_F(CommandServerTest, EndMarkerErrorIsReportedAndLogged)
{
    auto client = Connect();
    TST::LogCapture capture;
    client->Send("<<\n");
    EXPECT_EQ(client->ReadUntilEnd("specified\n"), "End marker not specified\n");
    EXPECT_TRUE(capture.Contains("End marker not specified", "ERROR"));
}

TEST_F(CommandServerTest, ChunksAreLogged)
{
    auto client = Connect();
    TST::LogCapture capture;
    client->Send("local c = ... c:Send('x') return 'y'\n");
    EXPECT_EQ(client->ReadUntilEnd("y\n> "), "x\n> y\n> ");
    EXPECT_TRUE(capture.Contains("Executing code: 'local c = ... c:Send('x') return 'y''", "DEBUG",
                                 "Quarrow.LUA.Server.CommandHandler"));
    EXPECT_TRUE(capture.Contains("Replying with 'x'", "DEBUG"));
    EXPECT_TRUE(capture.Contains("Returning 'y'", "DEBUG"));
}

TEST_F(CommandServerTest, EachClientHasItsOwnTable)
{
    auto first = Connect();
    auto second = Connect();
    first->Send("first = ...\n");
    first->ReadUntilEnd(kPrompt);
    first->Take();
    second->Send("second = ...\n");
    second->ReadUntilEnd(kPrompt);
    second->Take();
    EXPECT_EQ(Run("assert(first ~= second and type(first.__object) == 'userdata')"), "");
    first->Send("second:Send('from the first')\n");
    EXPECT_EQ(second->ReadUntilEnd("first\n> "), "from the first\n> ");
    EXPECT_EQ(first->ReadUntilEnd(kPrompt), kPrompt);
}

TEST_F(CommandServerTest, TableOfALeftClientRaisesNotConnected)
{
    auto client = Connect();
    client->Send("saved = ...\n");
    client->ReadUntilEnd(kPrompt);
    client->Close();
    ASSERT_TRUE(TST::WaitUntil([this] {
        server.Poll();
        return server.GetNumConnections() == 0;
    }, 30000));
    EXPECT_EQ(Run("assert(saved.__object == nil)"), "");
    EXPECT_EQ(Run("saved:Send('late')"), "Not connected");
}

// A client that reset its connection makes the next write fail; the handler
// goes and nothing more is written (no SIGPIPE either).
TEST_F(CommandServerTest, WriteFailureRemovesTheClient)
{
    auto client = Connect();
    client->Send("saved = ...\n");
    client->ReadUntilEnd(kPrompt);
    client->Reset();
    TST::LogCapture capture;
    // The write happens before the server has seen the reset.
    EXPECT_EQ(Run("saved:Send('lost')"), "");
    bool warned = false;
    for (const TST::LogEntry& entry : capture.Entries())
        warned = warned || (entry.level == "WARN" && entry.message.rfind("Exception writting: ", 0) == 0);
    EXPECT_TRUE(warned) << capture.Dump();
    EXPECT_EQ(server.GetNumConnections(), 0u);
    EXPECT_EQ(Run("saved:Send('again')"), "Not connected");
    server.Poll();
}

TEST_F(CommandServerTest, LargeBlockRunsAndEndlessInputIsCapped)
{
    auto client = Connect();
    const std::string big(600000, 'a');
    ASSERT_TRUE(client->Send("<<END\nbig = '" + big + "'\nEND\nreturn #big\n"));
    EXPECT_EQ(client->ReadUntilEnd("600000\n> "), "\n> 600000\n> ");
    client->Take();

    TST::LogCapture capture;
    client->Send("<<END\n");
    const std::string piece(64 * 1024, 'x');
    for (int i = 0; i < 20 && !client->ClosedByPeer(); ++i)
        client->Send(piece);
    EXPECT_TRUE(client->WaitClosed());
    EXPECT_EQ(server.GetNumConnections(), 0u);
    int drops = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        drops += entry.level == "WARN" && entry.message.rfind("Dropping client with ", 0) == 0;
    EXPECT_EQ(drops, 1) << capture.Dump();
}

TEST_F(CommandServerTest, StopClosesConnectionsAndStartListensAgain)
{
    auto first = Connect();
    auto second = Connect();
    first->Send("saved = ...\n");
    first->ReadUntilEnd(kPrompt);
    server.Stop();
    EXPECT_FALSE(server.IsListening());
    EXPECT_TRUE(first->WaitClosed());
    EXPECT_TRUE(second->WaitClosed());
    EXPECT_EQ(Run("saved:Send('x')"), "Not connected");

    server.Start();
    ASSERT_TRUE(server.IsListening());
    auto third = Connect();
    third->Send("return 'again'\n");
    EXPECT_EQ(third->ReadUntilEnd("again\n> "), "again\n> ");
}

// Another address of the loopback network can take the same port: the
// console is not bound to all interfaces.
TEST_F(CommandServerTest, ListensOnLoopbackOnly)
{
    const int other = LUATEST::TakePort(server.GetListeningPort(), "127.0.0.2");
    EXPECT_GE(other, 0);
    if (other >= 0)
        close(other);
}

// The console runs what it receives as this process's user: a process of
// another user is closed unanswered and its chunk never runs; one of ours is
// served on the same server afterwards.
TEST_F(CommandServerTest, OnlyProcessesOfOurUserAreServed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    const uint32_t nobody = 65534;
    TST::LogCapture capture;
    EXPECT_EQ(LUATEST::ConnectAsUser(nobody, server.GetListeningPort(), "ranBy = 'nobody'\n",
                                     [this] { server.Poll(); }),
              LUATEST::ForeignClientResult::ClosedUnanswered);
    server.Poll();
    EXPECT_EQ(Run("assert(ranBy == nil)"), "");
    EXPECT_EQ(server.GetNumConnections(), 0u);
    const std::string refusal = "Closed the connection from port ";
    int warnings = 0;
    for (const TST::LogEntry& entry : capture.Entries())
        warnings += entry.level == "WARN" && entry.logger == "Quarrow.LUA.Server.CommandServer" &&
                    entry.message.rfind(refusal, 0) == 0 &&
                    entry.message.find(": it belongs to user 65534, only user 0 may connect") != std::string::npos;
    EXPECT_EQ(warnings, 1) << capture.Dump();
    EXPECT_EQ(capture.Count("Executing code: 'ranBy = 'nobody''"), 0);

    // A flood of them is refused alike, its log bounded.
    capture.Clear();
    EXPECT_EQ(LUATEST::ConnectAsUser(nobody, server.GetListeningPort(), "ranBy = 'nobody'\n",
                                     [this] { server.Poll(); }, 40),
              LUATEST::ForeignClientResult::ClosedUnanswered);
    EXPECT_EQ(Run("assert(ranBy == nil)"), "");
    std::vector<std::string> flood;
    for (const TST::LogEntry& entry : capture.Entries())
        if (entry.level == "WARN" && entry.logger == "Quarrow.LUA.Server.CommandServer")
            flood.push_back(entry.message);
    ASSERT_EQ(flood.size(), 15u) << capture.Dump();
    EXPECT_NE(flood.back().find("(16 refused)"), std::string::npos) << capture.Dump();

    auto client = Connect();
    client->Send("ranBy = 'us' return ranBy\n");
    EXPECT_EQ(client->ReadUntilEnd("us\n> "), "us\n> ");
    EXPECT_EQ(server.GetNumConnections(), 1u);
}

TEST(CommandServerPortTest, AllPortsTakenLeavesNoListener)
{
    std::vector<int> taken;
    const uint16_t base = LUATEST::TakeFreePorts(64, taken);
    ASSERT_NE(base, 0);
    LuaPlus::LuaState* state = LuaPlus::LuaState::Create(true, false);
    {
        TST::LogCapture capture;
        LUA::CommandServer server;
        server.SetScriptState(state);
        server.SetBasePort(base);
        server.Start();
        EXPECT_FALSE(server.IsListening());
        int warnings = 0;
        for (const TST::LogEntry& entry : capture.Entries())
            warnings += entry.level == "WARN" && entry.logger == "Quarrow.LUA.Server.CommandServer";
        EXPECT_EQ(warnings, 64);
        for (int i = 0; i < 64; ++i)
            EXPECT_TRUE(capture.Contains("Could not open command server on port " + std::to_string(base + i), "WARN"));
        EXPECT_EQ(server.Poll(), 0u);
    }
    for (int fd : taken)
        close(fd);
    LuaPlus::LuaState::Destroy(state);
}

// A command a script starts must not hold the console's port or its clients:
// a restarted client would find its port taken.
TEST_F(CommandServerTest, ChildProcessesInheritNoSocket)
{
    const std::unique_ptr<LUATEST::ConsoleClient> client = Connect();
    const std::set<std::string> ours = TST::Sockets(TST::OwnDescriptorTargets());
    ASSERT_GE(ours.size(), 3u); // the listener, the connection and the client's end
    const TST::TempDir dir;
    const std::string listing = dir.Join("inherited");
    EXPECT_EQ(Run("os.execute([[" + TST::ListInheritedDescriptorsCommand(listing) + "]])"), "");
    const std::set<std::string> inherited = TST::ReadDescriptorListing(listing);
    ASSERT_FALSE(inherited.empty());
    for (const std::string& socket : TST::Sockets(inherited))
        EXPECT_EQ(ours.count(socket), 0u) << socket << " inherited";
    // The connection still works.
    client->Send("return 1+1\n");
    EXPECT_EQ(client->ReadUntilEnd("2\n> "), "2\n> ");
}

TEST(CommandServerPortTest, TakenBasePortMovesToTheNext)
{
    std::vector<int> taken;
    const uint16_t base = LUATEST::TakeFreePorts(2, taken);
    ASSERT_NE(base, 0);
    close(taken[1]);
    TST::LogCapture capture;
    LUA::CommandServer server;
    server.SetBasePort(base);
    server.Start();
    EXPECT_EQ(server.GetListeningPort(), base + 1);
    EXPECT_TRUE(capture.Contains("Could not open command server on port " + std::to_string(base), "WARN"));
    EXPECT_TRUE(capture.Contains("Command server listening on port " + std::to_string(base + 1), "INFO",
                                 "Quarrow.LUA.Server.CommandServer"));
    close(taken[0]);
}

TEST(CommandServerPortTest, DefaultBasePort)
{
    EXPECT_EQ(LUA::CommandServer().GetBasePort(), 1704);
}

} // namespace
