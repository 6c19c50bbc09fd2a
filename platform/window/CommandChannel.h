#pragma once

// Commands sent to a running client by other programs of the same user: the
// DDE conversation of the original platform (application name, topic
// "System", execute "[Quit]" ...) over a Unix-domain socket named after the
// application. Each connection carries one request, the topic and the
// command separated by a line feed, ended by closing the sending side; the
// server answers "ACK\n" once the window thread has taken the command. A
// request for another topic is closed without an answer. A server without a
// window runs a handler instead and answers its 16-bit status as
// "ACK hhhh\n" (hexadecimal); a plain "ACK\n" reads as 0x8000.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window/NativeWindow.h"

namespace WND {

// Where the socket of an application lives: $XDG_RUNTIME_DIR when it is set
// and private to the user (owned by the user, no access for others). Without
// one, or when the path would be too long for a socket address, a private
// folder "/tmp/Brisk-dde-XXXXXX" of a random name, whose path is recorded in
// the runtime folder (or, without one, in the user's cache folder "Brisk"),
// so that every process of the user finds the same. Nobody else can make
// either first: a runtime or recorded folder of another owner, or one others
// may enter, is refused with an ERROR naming it, and a server goes on in a
// fresh private folder. The last server of a private folder removes it.
// Empty when the name cannot name a socket (empty, too long) or there is no
// folder yet; finding the path makes nothing.
std::string GetCommandSocketPath(const std::string& applicationName);
// The runtime folder, or the recorded private folder; empty when there is
// neither.
std::string GetCommandFolder();

// Accepts connections on its own thread; only peers of the same user are
// served. Each command is posted to the target window as WM_DDE_EXECUTE
// with a transaction in lParam (QueryCommand / AcknowledgeCommand).
class CommandServer
{
public:
    // Runs on a thread of its own for each request; the answer's status.
    using Handler = std::function<uint16_t(const std::string& command)>;

    CommandServer();
    ~CommandServer();
    CommandServer(const CommandServer&) = delete;
    CommandServer& operator=(const CommandServer&) = delete;

    bool Start(const std::string& applicationName, const std::string& topic, WindowHandle target);
    // Without a window: every command goes to the handler. Stop waits for
    // the handlers still running.
    bool Start(const std::string& applicationName, const std::string& topic, Handler handler);
    // Closes the socket and removes its file; also done by the destructor.
    void Stop();
    bool IsRunning() const;
    const std::string& GetPath() const;

private:
    bool Open(const std::string& applicationName, const std::string& topic, WindowHandle target);

    struct State;
    std::unique_ptr<State> state;
};

// Splits a request into its topic and command; false when it has no line
// feed or names another topic.
bool ParseCommandRequest(const std::string& request, const std::string& topic, std::string& command);

// Window thread, on WM_DDE_EXECUTE.
bool QueryCommand(uint32_t transaction, std::string& command);
// Answers the sender and frees the transaction.
void AcknowledgeCommand(uint32_t transaction);
// Frees the transaction without answering.
void ReleaseCommand(uint32_t transaction);

enum class CommandResult
{
    Acknowledged,
    NoServer,        // nobody serves that application
    WrongPeer,       // the socket belongs to another user
    NotAcknowledged, // closed without an answer (unknown topic, server gone)
    Failed,          // the request could not be sent
};

// Any process of the user: sends one command and waits up to timeoutMs for
// the answer. Acknowledged only when the answer's status has bit 0x8000.
CommandResult SendCommand(const std::string& applicationName, const std::string& topic, const std::string& command,
                          int timeoutMs = 5000);
// The same, handing back the answer's status: Acknowledged for any answer,
// whatever its status; status 0 when there was none.
CommandResult SendCommand(const std::string& applicationName, const std::string& topic, const std::string& command,
                          int timeoutMs, uint16_t& status);
// The status of an answer ("ACK\n", "ACK 8000\n"); false when it is none.
bool ParseCommandAnswer(const std::string& answer, uint16_t& status);
const char* CommandResultName(CommandResult result);

} // namespace WND
