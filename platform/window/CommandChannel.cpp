/*
 * Carries text commands between processes of one user over a Unix stream socket. Server and sender
 * work out the same socket path from the application name, in the runtime folder or else in a
 * recorded private folder. A request is the topic, a newline and the command, ended by the sender
 * closing its writing side. The server's thread reads it and either runs a handler on a detached
 * thread, or stores it as a transaction and posts its number to a window. The window's side then
 * calls QueryCommand, followed by AcknowledgeCommand or ReleaseCommand, which ends the connection.
 */
#include "platform/window/CommandChannel.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/winconst/WinConstants.h"

namespace WND {

namespace {

// Counts topic, newline and command together, and is checked by both sender and server. A topic of
// 6 bytes leaves 4089 for the command.
constexpr std::size_t kMaxRequestBytes = 4096;
// Requests are read one after another on the server's thread, so this is also how long one slow
// sender can hold up the next.
constexpr int kRequestTimeoutMs = 2000;
// sizeof counts the terminating zero, so sizeof(kAck) - 1 is the 4 bytes sent. ParseCommandAnswer
// reads this short form as status 0x8000.
const char kAck[] = "ACK\n";

// A command waiting for the window's answer, with the sender's connection still open. Whoever
// takes the entry out of the map must close fd.
struct Transaction
{
    std::string command;
    int fd = -1;
};

// Guards the map and the counter. Both are shared by the servers of the process, so a transaction
// number alone identifies a command.
std::mutex transactionsMutex;
std::map<uint32_t, Transaction> transactions;
uint32_t nextTransaction = 1;

std::string Errno()
{
    return std::strerror(errno);
}

// Takes the descriptor by reference and resets it to -1, so that a second call does nothing
// instead of closing a number that has been reused.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool MakeAddress(const std::string& path, sockaddr_un& address);

// Private folders of the channel: short, so that any socket address holds
// them, and named at random, so that nobody can make one first.
const char kPrivateFolderPattern[] = "/tmp/Brisk-dde-XXXXXX";
// The file naming this host's private folder, in the runtime folder (or the
// user's cache folder when there is none).
const char kRecordPrefix[] = "Brisk-command-folder-";

std::string DescribeOwner(const struct stat& st)
{
    char text[64];
    std::snprintf(text, sizeof text, "owner %u, mode %04o%s", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_mode & 07777), S_ISDIR(st.st_mode) ? "" : ", not a folder");
    return text;
}

enum class FolderCheck
{
    Private, // owned by the user, no access for others, not a symbolic link
    Missing,
    Refused,
};

// Whether only this user can have made `path` and what lies in it. A folder
// of another owner, or one that others may enter, is refused with an ERROR
// naming it when `report`.
FolderCheck CheckFolder(const std::string& path, const char* what, bool report)
{
    struct stat st;
    // lstat looks at the name itself, so a symbolic link fails the folder test below even when it
    // leads to a private folder.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return FolderCheck::Missing;
        if (report)
            Report(3, std::string(what) + " " + path + ": " + Errno());
        return FolderCheck::Refused;
    }
    // 077 covers every permission bit of group and others: mode 0700 passes, while 0750 leaves 050
    // and is refused.
    if (S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return FolderCheck::Private;
    if (report)
        Report(3, std::string(what) + " " + path + " is not private to user " + std::to_string(::getuid()) + " (" +
                      DescribeOwner(st) + "): refused");
    return FolderCheck::Refused;
}

// $XDG_RUNTIME_DIR when it is set and private.
std::string RuntimeFolder(bool report)
{
    const char* const runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative path would mean a different folder for each working directory, so it counts as
    // unset.
    if (!runtime || runtime[0] != '/')
        return std::string();
    return CheckFolder(runtime, "Runtime folder", report) == FolderCheck::Private ? runtime : std::string();
}

// "Brisk" in the user's cache folder, where the private folder is recorded
// when there is no runtime folder. Its parents are the user's home.
std::string CacheFolder(bool create, bool report)
{
    std::string base;
    if (const char* const cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/')
        base = cache;
    else if (const char* const home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.cache";
    if (base.empty()) {
        if (report)
            Report(3, "No runtime, cache or home folder for the command channel");
        return std::string();
    }
    const std::string folder = base + "/Brisk";
    // The results are ignored on purpose: a folder that already exists is fine, and a real failure
    // shows in the lstat below.
    if (create) {
        ::mkdir(base.c_str(), 0700);
        ::mkdir(folder.c_str(), 0700);
    }
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) {
        if (report)
            Report(3, "Cache folder " + folder + ": " + Errno());
        return std::string();
    }
    // Looser than CheckFolder: the folder holds just the record, so others may read it but not
    // write. Mode 0755 passes; 0775 leaves 020 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0) {
        if (report)
            Report(3, "Cache folder " + folder + " is not the user's own (" + DescribeOwner(st) + "): refused");
        return std::string();
    }
    return folder;
}

std::string HostName()
{
    char name[256] = {};
    // One byte is held back, so the zeroed array still ends the name if gethostname cuts it short.
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "localhost";
    // The name becomes part of a file name, where a slash would point into another folder.
    for (char* c = name; *c; ++c)
        if (*c == '/')
            *c = '_';
    return name;
}

// The record of a private folder, locked while open: a server holds it from
// finding the folder until its socket is bound, and again while it removes
// the folder, so that no start meets a folder going away.
struct Record
{
    // Closing the descriptor also drops the lock, so the lock lasts as long as the object. Copies
    // are forbidden because two objects would close the same descriptor.
    int fd = -1;
    Record() = default;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { CloseFd(fd); }

    // With `create` the lock is exclusive and the file writable; without, it is shared and
    // read-only, so senders can look at the same time but wait while a server starts. May block
    // until the present holder closes its record.
    bool Open(const std::string& recordFolder, bool create, bool report)
    {
        const std::string path = recordFolder + "/" + kRecordPrefix + HostName();
        // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
        fd = ::open(path.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A missing record just means that no private folder has been named yet.
            if (report && errno != ENOENT)
                Report(3, "Command folder record " + path + ": " + Errno());
            return false;
        }
        struct stat st;
        // Checks the opened file through its descriptor, so the answer holds for this very file
        // even if the name is replaced meanwhile.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) {
            if (report)
                Report(3, "Command folder record " + path + " is not the user's own: refused");
            CloseFd(fd);
            return false;
        }
        while (::flock(fd, create ? LOCK_EX : LOCK_SH) != 0)
            if (errno != EINTR) {
                CloseFd(fd);
                return false;
            }
        return true;
    }

    std::string Read() const
    {
        char text[128];
        // pread starts at offset 0 whatever was read or written before. An empty file and a failed
        // read both give an empty name.
        const ssize_t n = ::pread(fd, text, sizeof text, 0);
        std::string folder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (!folder.empty() && folder.back() == '\n')
            folder.pop_back();
        return folder;
    }

    bool Write(const std::string& folder) const
    {
        const std::string text = folder.empty() ? std::string() : folder + "\n";
        // Emptied first, so that nothing of a longer old text stays behind the new one. An empty
        // folder leaves the record empty, which RecordedFolder takes as none named.
        return ::ftruncate(fd, 0) == 0 &&
               (text.empty() || ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
    }
};

bool IsPrivateFolderName(const std::string& folder)
{
    // The pattern has 21 characters, of which the last 6 are random, so stem is 15. A slash among
    // those 6 would turn the name into a path to somewhere else, and is refused.
    const std::size_t stem = sizeof(kPrivateFolderPattern) - 1 - 6;
    return folder.size() == stem + 6 && folder.compare(0, stem, kPrivateFolderPattern, stem) == 0 &&
           folder.find('/', stem) == std::string::npos;
}

// The private folder `record` names. With `create`, one is made and recorded
// when none is named, the named one is gone, or it is not private (refused
// and reported): the user's own channel goes on in a fresh folder.
std::string RecordedFolder(const Record& record, bool create, bool report)
{
    const std::string named = record.Read();
    if (!named.empty()) {
        // A name that does not fit the pattern is refused without looking at the folder, so a
        // record cannot lead the channel to another place.
        const FolderCheck check = IsPrivateFolderName(named) ? CheckFolder(named, "Command folder", report)
                                                            : FolderCheck::Refused;
        if (check == FolderCheck::Private)
            return named;
        if (check == FolderCheck::Refused && report && !IsPrivateFolderName(named))
            Report(3, "Command folder record names " + named + ": refused");
    }
    if (!create)
        return std::string();
    // mkdtemp writes the random letters into its argument, so it needs a copy of the constant. It
    // makes the folder with mode 0700, which CheckFolder asks for.
    char folder[sizeof kPrivateFolderPattern];
    std::memcpy(folder, kPrivateFolderPattern, sizeof folder);
    if (!::mkdtemp(folder)) {
        if (report)
            Report(3, std::string("Command folder ") + kPrivateFolderPattern + ": " + Errno());
        return std::string();
    }
    // Other processes find the folder through the record alone, so one that cannot be recorded is
    // removed again.
    if (!record.Write(folder)) {
        if (report)
            Report(3, std::string("Command folder ") + folder + " cannot be recorded: " + Errno());
        ::rmdir(folder);
        return std::string();
    }
    return folder;
}

// Sockets nobody answers on any more: left by instances that ended without
// cleaning up.
void RemoveStaleSockets(const std::string& folder)
{
    DIR* const directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* const entry = ::readdir(directory)) {
        const std::string path = folder + "/" + entry->d_name;
        struct stat st;
        sockaddr_un address;
        // Skips whatever is not a socket, including "." and "..", and fills in the address for the
        // connection test.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || !MakeAddress(path, address))
            continue;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // ECONNREFUSED means that the file is there but nobody listens. After any other error the
        // file stays, as its server may be alive.
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 && errno == ECONNREFUSED)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(directory);
}

// Removes a private folder once no live socket is left in it, under the
// record's lock; the last server of the folder does it.
void RemovePrivateFolder(const Record& record, const std::string& folder)
{
    // rmdir fails on a folder that still holds something, so a live socket keeps it in place. The
    // record is cleared only if it still names this folder, as it may name a newer one by now.
    RemoveStaleSockets(folder);
    if (::rmdir(folder.c_str()) == 0 && record.Read() == folder)
        record.Write(std::string());
}

void RemovePrivateFolder(const std::string& recordFolder, const std::string& folder)
{
    Record record;
    // Takes the exclusive lock itself, so it is for callers that do not hold the record, such as
    // Stop. If the record cannot be opened, the folder stays.
    if (record.Open(recordFolder, true, false))
        RemovePrivateFolder(record, folder);
}

// Maps the name byte by byte to characters that suit a file name: "My App/2" becomes
// "My_App_2.dde". A leading dot gets an underscore before it, and an empty name gives "_.dde".
std::string SocketFileName(const std::string& applicationName)
{
    std::string name;
    for (const char c : applicationName) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '{' || c == '}';
        name += plain ? c : '_';
    }
    if (name.empty() || name[0] == '.')
        name.insert(0, "_");
    return name + ".dde";
}

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // One byte must remain for the terminating zero left by memset: with the 108 bytes of sun_path
    // on Linux, a path may have up to 107. An empty path fails too, which is how SendCommand
    // notices that no place was found.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// The user comes from the kernel's record of the connection, not from anything the peer sends.
// peerUid is written only when the lookup succeeds.
bool PeerIsSameUser(int fd, uid_t& peerUid)
{
    struct ucred credentials;
    socklen_t length = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof(credentials))
        return false;
    peerUid = credentials.uid;
    return credentials.uid == ::getuid();
}

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Never negative, because poll takes a negative timeout as waiting forever. Once the deadline
    // has passed, 0 makes it return at once.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads until the peer closes its side; false on timeout, error or excess.
bool ReadAll(int fd, std::string& text, std::size_t limit, int timeoutMs)
{
    // One deadline for the whole read, so a peer that sends a byte now and then cannot stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        // Checked before appending, so text never grows past the limit; exactly `limit` bytes are
        // still accepted.
        if (text.size() + static_cast<std::size_t>(n) > limit)
            return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has
        // gone into an error return, where SIGPIPE would end the process.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Someone answers on the path: another running instance.
bool IsServed(const sockaddr_un& address)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool served = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    CloseFd(fd);
    return served;
}

// Where an application's socket lives. With `create` (a server) the private
// folder is made when needed, refusals are reported, and `record` is left
// locked for the bind; without, nothing is made or said.
struct SocketPlace
{
    std::string path;
    std::string privateFolder; // empty: the runtime folder itself
    // Set only when a private folder is used. Stop needs it to open the record again.
    std::string recordFolder;
};

bool FindSocketPlace(const std::string& applicationName, bool create, Record& record, SocketPlace& place)
{
    if (applicationName.empty())
        return false;
    const std::string name = SocketFileName(applicationName);
    sockaddr_un address;
    const std::string runtime = RuntimeFolder(create);
    if (!runtime.empty()) {
        place.path = runtime + "/" + name;
        // The usual case. The runtime folder is private already, so no record is opened or locked.
        if (MakeAddress(place.path, address))
            return true;
    }
    // No runtime folder, or one too deep for a socket address: a short
    // private folder, recorded where every process of the user (of that
    // runtime folder) finds it alike.
    place.recordFolder = runtime.empty() ? CacheFolder(create, create) : runtime;
    if (place.recordFolder.empty() || !record.Open(place.recordFolder, create, create))
        return false;
    // A server makes the folder here if needed; a sender gets an empty name when there is none,
    // which ends the search.
    place.privateFolder = RecordedFolder(record, create, create);
    if (place.privateFolder.empty())
        return false;
    // Holds the runtime path that did not fit, for the report, and is empty without a runtime
    // folder. A runtime folder of 100 bytes with "Demo.dde" makes 109, over the 107 allowed; the
    // private path has 21 + 1 + 8 = 30.
    const std::string deepPath = place.path;
    place.path = place.privateFolder + "/" + name;
    // Can still fail for a very long name: the folder and slash take 22 bytes, which leaves 85 for
    // the file name with its ".dde".
    if (!MakeAddress(place.path, address))
        return false;
    if (create && !runtime.empty())
        Report(2, "Command socket path " + deepPath + " is longer than " + std::to_string(sizeof(address.sun_path) - 1) +
                      " bytes: using " + place.path);
    return true;
}

} // namespace

std::string GetCommandFolder()
{
    const std::string runtime = RuntimeFolder(false);
    if (!runtime.empty())
        return runtime;
    const std::string cache = CacheFolder(false, false);
    Record record;
    return !cache.empty() && record.Open(cache, false, false) ? RecordedFolder(record, false, false) : std::string();
}

std::string GetCommandSocketPath(const std::string& applicationName)
{
    Record record;
    SocketPlace place;
    // The record's lock ends on return, so the path is a snapshot: its server may start or stop
    // right after.
    return FindSocketPlace(applicationName, false, record, place) ? place.path : std::string();
}

// Shared by the owner's thread, the serving thread and the handler threads. handlersMutex guards
// handler and runningHandlers; the fields Open fills in are set before the thread starts and
// cleared after it has ended.
struct CommandServer::State
{
    std::string path;
    std::string privateFolder;
    std::string recordFolder;
    std::string topic;
    WindowHandle target = 0;
    Handler handler;
    std::mutex handlersMutex;
    std::condition_variable handlersDone;
    int runningHandlers = 0;
    // Doubles as the running mark: IsRunning and Stop test whether it is 0 or more.
    int listenFd = -1;
    // A pipe that ends the serving thread: Stop writes to [1], and Serve polls [0] beside the
    // listening socket.
    int wakeFds[2] = {-1, -1};
    // Identifies the socket file this server bound, so that Stop can tell it from a later one at
    // the same path.
    ino_t inode = 0;
    std::thread thread;

    void Serve();
    void HandleConnection(int fd);
    void RunHandler(int fd, const std::string& command);
};

CommandServer::CommandServer() : state(new State) {}

CommandServer::~CommandServer()
{
    // The threads hold plain pointers to the state, so they must have ended before it is freed.
    Stop();
}

bool CommandServer::IsRunning() const
{
    return state->listenFd >= 0;
}

const std::string& CommandServer::GetPath() const
{
    return state->path;
}

bool CommandServer::Start(const std::string& applicationName, const std::string& topic, Handler handler)
{
    // Tested before Stop, so an empty handler leaves a running server as it is.
    if (!handler)
        return false;
    Stop();
    {
        std::lock_guard<std::mutex> lock(state->handlersMutex);
        state->handler = std::move(handler);
    }
    return Open(applicationName, topic, WindowHandle(0));
}

bool CommandServer::Start(const std::string& applicationName, const std::string& topic, WindowHandle target)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(state->handlersMutex);
        // Without a handler, HandleConnection posts commands to the target window.
        state->handler = nullptr;
    }
    return Open(applicationName, topic, target);
}

bool CommandServer::Open(const std::string& applicationName, const std::string& topic, WindowHandle target)
{
    // Once opened by FindSocketPlace, the record stays locked until this method returns. Other
    // processes therefore wait until the socket is listening or the attempt has been undone.
    Record record;
    SocketPlace place;
    sockaddr_un address;
    if (!FindSocketPlace(applicationName, true, record, place) || !MakeAddress(place.path, address)) {
        Report(3, "No command socket for application \"" + applicationName + "\"");
        return false;
    }
    const std::string& path = place.path;
    // A private folder made for nothing goes again (unless others use it).
    const auto fail = [&](int& fd) {
        // Closed first, so that a socket bound by this attempt no longer answers and
        // RemoveStaleSockets can take its file.
        CloseFd(fd);
        // Uses the record already locked here. The overload that opens it again would wait for
        // this very lock, as flock treats the two descriptors as rivals.
        if (!place.privateFolder.empty())
            RemovePrivateFolder(record, place.privateFolder);
        return false;
    };
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Report(3, "Command socket: " + Errno());
        return fail(fd);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // bind also reports EADDRINUSE for a mere leftover file, so a trial connection decides
        // whether an instance is behind it.
        if (errno != EADDRINUSE || IsServed(address)) {
            Report(2, "Command socket " + path + " not available: " + (errno == EADDRINUSE ? "in use" : Errno()));
            return fail(fd);
        }
        // Left behind by an instance that ended without cleaning up.
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            Report(3, "Command socket " + path + ": " + Errno());
            return fail(fd);
        }
    }
    struct stat st;
    // The mode is narrowed before listen, and until listen connections are refused, so none gets
    // in under wider permissions. stat fetches the inode that Stop compares.
    if (::chmod(path.c_str(), 0600) != 0 || ::stat(path.c_str(), &st) != 0 || ::listen(fd, 8) != 0 ||
        ::pipe2(state->wakeFds, O_CLOEXEC) != 0) {
        Report(3, "Command socket " + path + ": " + Errno());
        ::unlink(path.c_str());
        return fail(fd);
    }
    state->path = path;
    state->privateFolder = place.privateFolder;
    state->recordFolder = place.recordFolder;
    state->topic = topic;
    state->target = target;
    state->listenFd = fd;
    state->inode = st.st_ino;
    // Started after the fields are filled, since Serve reads them without a lock. The raw pointer
    // stays good because Stop joins the thread before the state can go.
    state->thread = std::thread([s = state.get()] { s->Serve(); });
    Report(1, "Serving commands on " + path);
    return true;
}

// Ends the server in a fixed order: the serving thread first, so that no new handler starts, then
// the running handlers, then files and descriptors. It must not be called from a handler, which
// would wait for itself to finish. Does nothing when not running.
void CommandServer::Stop()
{
    if (state->listenFd < 0)
        return;
    if (state->thread.joinable()) {
        const char wake = 1;
        while (::write(state->wakeFds[1], &wake, 1) < 0 && errno == EINTR) {
        }
        state->thread.join();
    }
    {
        std::unique_lock<std::mutex> lock(state->handlersMutex);
        // Handler threads are detached and cannot be joined, so their count is awaited instead.
        // They still use the state until they lower it.
        state->handlersDone.wait(lock, [this] { return state->runningHandlers == 0; });
    }
    // Only our own socket file: a newer instance may have replaced it.
    struct stat st;
    if (::stat(state->path.c_str(), &st) == 0 && st.st_ino == state->inode)
        ::unlink(state->path.c_str());
    CloseFd(state->listenFd);
    CloseFd(state->wakeFds[0]);
    CloseFd(state->wakeFds[1]);
    if (!state->privateFolder.empty())
        RemovePrivateFolder(state->recordFolder, state->privateFolder);
    state->path.clear();
    state->privateFolder.clear();
    state->recordFolder.clear();
}

void CommandServer::State::Serve()
{
    // A name of its own: it would inherit its starter's (the loop thread's).
    pthread_setname_np(pthread_self(), "WND::Commands");
    for (;;) {
        // Waits without a timeout; a connection or the byte written by Stop ends the wait.
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // Looked at before the listening socket, so a stop goes ahead of connections still
        // waiting.
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        HandleConnection(fd);
    }
}

// Owns fd from here on: each refusal closes it, and otherwise it passes to a handler thread or
// into the transactions map. A refused sender gets no answer, just the end of the connection.
void CommandServer::State::HandleConnection(int fd)
{
    uid_t peerUid = 0;
    if (!PeerIsSameUser(fd, peerUid)) {
        Report(2, "Refused command from user " + std::to_string(peerUid) + " on " + path);
        ::close(fd);
        return;
    }
    std::string request;
    if (!ReadAll(fd, request, kMaxRequestBytes, kRequestTimeoutMs)) {
        Report(2, "Dropped incomplete or oversized command request on " + path);
        ::close(fd);
        return;
    }
    std::string command;
    if (!ParseCommandRequest(request, topic, command)) {
        Report(0, "Ignored command request for another topic on " + path);
        ::close(fd);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        if (handler) {
            // Raised under the lock and before the thread exists, so Stop cannot see 0 while a
            // handler is about to start. A thread of its own keeps a slow handler from holding up
            // the next connection.
            ++runningHandlers;
            std::thread([this, fd, command] { RunHandler(fd, command); }).detach();
            return;
        }
    }
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(transactionsMutex);
        id = nextTransaction++;
        // Stored before the message is posted, since the window's thread may ask for the number at
        // once.
        transactions[id] = Transaction{command, fd};
    }
    // If the message cannot be posted, nobody would ever answer, so the connection is closed and
    // the sender need not wait for its timeout.
    if (!PostMessage(target, WIN::WM_DDE_EXECUTE, 0, id))
        ReleaseCommand(id);
}

void CommandServer::State::RunHandler(int fd, const std::string& command)
{
    Handler run;
    {
        std::lock_guard<std::mutex> lock(handlersMutex);
        // Copied so that it runs without the lock; holding it would make handlers wait for each
        // other and block HandleConnection.
        run = handler;
    }
    const uint16_t status = run(command);
    char answer[16];
    // Four digits always, since ParseCommandAnswer expects exactly 9 characters: 0x8000 becomes
    // "ACK 8000" and a newline.
    const int length = std::snprintf(answer, sizeof(answer), "ACK %04X\n", static_cast<unsigned>(status));
    // The result is not needed: a sender that gave up has closed its end, and the command has
    // already run.
    WriteAll(fd, answer, static_cast<std::size_t>(length));
    ::close(fd);
    // The last use of the state. Notifying under the lock keeps Stop from returning, and the state
    // from being freed, before notify_all is done.
    std::lock_guard<std::mutex> lock(handlersMutex);
    if (--runningHandlers == 0)
        handlersDone.notify_all();
}

bool ParseCommandAnswer(const std::string& answer, uint16_t& status)
{
    // Set first, so that a malformed answer leaves 0 and not a value from before.
    status = 0;
    if (answer == kAck) {
        status = 0x8000;
        return true;
    }
    // "ACK " and four hexadecimal digits.
    if (answer.size() != 9 || answer.compare(0, 4, "ACK ") != 0 || answer[8] != '\n')
        return false;
    unsigned value = 0;
    for (std::size_t i = 4; i < 8; ++i) {
        const char c = answer[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "80F0" goes through 0x8, 0x80 and
        // 0x80F to 0x80F0.
        value = value * 16 + digit;
    }
    status = static_cast<uint16_t>(value);
    return true;
}

bool ParseCommandRequest(const std::string& request, const std::string& topic, std::string& command)
{
    // The first newline ends the topic, so a topic cannot contain one but a command can. The whole
    // first line must match: "Sys" does not pass for "System". An empty command is accepted.
    const std::size_t separator = request.find('\n');
    if (separator == std::string::npos || request.compare(0, separator, topic) != 0)
        return false;
    command = request.substr(separator + 1);
    return true;
}

bool QueryCommand(uint32_t transaction, std::string& command)
{
    // Leaves the entry in place, so the text can be asked for again until the command is
    // acknowledged or released.
    std::lock_guard<std::mutex> lock(transactionsMutex);
    const auto it = transactions.find(transaction);
    if (it == transactions.end())
        return false;
    command = it->second.command;
    return true;
}

void AcknowledgeCommand(uint32_t transaction)
{
    Transaction taken;
    {
        std::lock_guard<std::mutex> lock(transactionsMutex);
        const auto it = transactions.find(transaction);
        if (it == transactions.end())
            return;
        // Taken out under the lock, so a second call for the same number finds nothing and the
        // descriptor is closed once. The answer is sent after unlocking, so a slow sender does not
        // block other transactions.
        taken = it->second;
        transactions.erase(it);
    }
    WriteAll(taken.fd, kAck, sizeof(kAck) - 1);
    CloseFd(taken.fd);
}

void ReleaseCommand(uint32_t transaction)
{
    // Ends the connection without an answer; SendCommand then reads an empty reply and gives
    // NotAcknowledged.
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(transactionsMutex);
        const auto it = transactions.find(transaction);
        if (it == transactions.end())
            return;
        fd = it->second.fd;
        transactions.erase(it);
    }
    CloseFd(fd);
}

CommandResult SendCommand(const std::string& applicationName, const std::string& topic, const std::string& command,
                          int timeoutMs)
{
    uint16_t status = 0;
    const CommandResult result = SendCommand(applicationName, topic, command, timeoutMs, status);
    // Here the top bit of the status decides: "ACK 0000" is a valid answer, but the command was
    // not accepted. The overload with `status` leaves that judgement to its caller.
    if (result == CommandResult::Acknowledged && !(status & 0x8000))
        return CommandResult::NotAcknowledged;
    return result;
}

CommandResult SendCommand(const std::string& applicationName, const std::string& topic, const std::string& command,
                          int timeoutMs, uint16_t& status)
{
    status = 0;
    sockaddr_un address;
    if (!MakeAddress(GetCommandSocketPath(applicationName), address))
        return CommandResult::NoServer;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return CommandResult::Failed;
    // Any failure to connect counts as no server, including a socket file left without a listener.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        CloseFd(fd);
        return CommandResult::NoServer;
    }
    // The command may say more than it should to a stranger's socket.
    uid_t peerUid = 0;
    if (!PeerIsSameUser(fd, peerUid)) {
        CloseFd(fd);
        return CommandResult::WrongPeer;
    }
    const std::string request = topic + "\n" + command;
    // The server reads until the sender's side is closed, so without the shutdown it would wait
    // out its 2000 ms and drop the request. Closing just the writing side keeps the way back open
    // for the answer.
    if (request.size() > kMaxRequestBytes || !WriteAll(fd, request.data(), request.size()) ||
        ::shutdown(fd, SHUT_WR) != 0) {
        CloseFd(fd);
        return CommandResult::Failed;
    }
    std::string answer;
    // The timeout covers the wait for the answer, not the connecting or sending. When it runs out
    // the result is NotAcknowledged, though the command may still be running or have been carried
    // out.
    const bool complete = ReadAll(fd, answer, 64, timeoutMs);
    CloseFd(fd);
    return complete && ParseCommandAnswer(answer, status) ? CommandResult::Acknowledged : CommandResult::NotAcknowledged;
}

const char* CommandResultName(CommandResult result)
{
    switch (result) {
    case CommandResult::Acknowledged: return "acknowledged";
    case CommandResult::NoServer: return "no server";
    case CommandResult::WrongPeer: return "socket of another user";
    case CommandResult::NotAcknowledged: return "not acknowledged";
    case CommandResult::Failed: return "failed";
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new result lacks a name.
    return "failed";
}

} // namespace WND
