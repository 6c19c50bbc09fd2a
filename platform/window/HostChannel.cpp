#include "platform/window/HostChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/window/CommandChannel.h"
#include "platform/winconst/WinConstants.h"

namespace WND {

namespace {

constexpr int kSendTimeoutMs = 2000;
// Frames that come before the game's pump runs wait for it, up to this many.
constexpr std::size_t kMaxPendingFrames = 256;

// Bytes 10 01 00 00 (hex) give 0x110, that is 272. The casts come before the shifts because a
// uint8_t promotes to int, which a top byte of 0x80 or more shifted by 24 would overflow.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void AppendLittleEndian32(std::vector<uint8_t>& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Reads errno, so it has to run before calls that may change it, such as those in CloseFds.
std::string ChannelError()
{
    return std::strerror(errno);
}

// Matches the malloc in Read; the default delete must not be used on such a block.
struct FreeDeleter
{
    void operator()(uint8_t* block) const { std::free(block); }
};

} // namespace

std::string GetHostSocketPath(uint32_t hostId)
{
    const std::string folder = GetCommandFolder();
    if (folder.empty())
        return std::string();
    const std::string path = folder + "/host-" + std::to_string(hostId) + ".sock";
    // The strict comparison leaves room for the terminating zero: with the 108 bytes of sun_path
    // on Linux, 107 characters pass and 108 give an empty path, which Open refuses.
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

HostFrameStatus ParseHostFrame(const uint8_t* data, std::size_t size, uint32_t& tag, std::vector<uint8_t>& block)
{
    // Has to come first: below 8 bytes the header is incomplete and size - 8 would wrap around.
    if (size < 8)
        return HostFrameStatus::Short;
    const uint32_t length = ReadLittleEndian32(data + 4);
    // For a packet of 12 bytes a length of 4 is complete, 5 is short and 3 leaves a trailing byte.
    // Subtracting from size, not adding to length, keeps a huge length from overflowing.
    if (length > size - 8)
        return HostFrameStatus::Short;
    if (length < size - 8)
        return HostFrameStatus::TrailingBytes;
    tag = ReadLittleEndian32(data);
    // Starts at offset 4 so that the length field stays in the block; the 12-byte packet gives a
    // block of 8 bytes.
    block.assign(data + 4, data + size);
    return HostFrameStatus::Complete;
}

std::vector<uint8_t> BuildHostFrame(uint32_t tag, const std::vector<uint8_t>& block)
{
    // A block of 8 bytes has to declare 4. The size test runs first, since the read needs four
    // bytes. An empty result can only mean refusal, because a valid frame has at least 8 bytes.
    if (block.size() < 4 || ReadLittleEndian32(block.data()) != block.size() - 4)
        return std::vector<uint8_t>();
    std::vector<uint8_t> frame;
    frame.reserve(block.size() + 4);
    AppendLittleEndian32(frame, tag);
    frame.insert(frame.end(), block.begin(), block.end());
    return frame;
}

// The window's user data and the reader thread both point here, so the object must not move while
// the channel is open. The members above the mutex are set before the reader starts and change
// only after it is joined, which is why they need no lock.
struct HostChannel::State
{
    int fd = -1;
    // Read end first, write end second: a byte from Close ends the reader's wait.
    int wakeFds[2] = {-1, -1};
    WindowHandle hostWindow = 0;
    std::string path;
    std::thread reader;

    std::mutex mutex; // guards what follows
    // 0 until the game names its window; frames are queued meanwhile.
    WindowHandle target = 0;
    bool hostGone = false;
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> pending;

    void Read();
    bool Receive(uint8_t* buffer);
    void DeliverLocked(uint32_t tag, const std::vector<uint8_t>& block);
    void SetTarget(WindowHandle window);
    void SendToHost(uint32_t tag, const std::vector<uint8_t>& block);
    void CloseFds();

    static int32_t Procedure(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam);
};

int32_t HostChannel::State::Procedure(WindowHandle window, uint32_t message, uint32_t wParam, uint32_t lParam)
{
    State* const self = static_cast<State*>(GetUserData(window));
    // Close clears the user data before it destroys the window, so messages that come during the
    // destruction get default handling.
    if (!self)
        return DefaultWindowProcedure(window, message, wParam, lParam);
    if (message == kHostThreadMessage) {
        self->SetTarget(lParam);
        return 0;
    }
    if (message == WIN::WM_COPYDATA) {
        uint32_t tag = 0;
        std::vector<uint8_t> block;
        if (QueryCopyData(lParam, tag, block))
            self->SendToHost(tag, block);
        return 1;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

void HostChannel::State::SetTarget(WindowHandle window)
{
    std::deque<std::pair<uint32_t, std::vector<uint8_t>>> waiting;
    bool gone = false;
    {
        // The target is stored and the queue taken in one locked step: a frame from the reader is
        // either part of this swap or sees the new target.
        std::lock_guard<std::mutex> lock(mutex);
        target = window;
        waiting.swap(pending);
        gone = hostGone;
    }
    // Outside the lock: on the window thread the blocks are handled at once.
    for (const auto& frame : waiting)
        if (!SendCopyData(window, hostWindow, frame.first, frame.second))
            Report(2, "Host frame not delivered to the game window");
    // If the host left before a target was known, the reader had no window to post WM_CLOSE to. It
    // is posted here, after the waiting frames.
    if (gone)
        PostMessage(window, WIN::WM_CLOSE, 0, 0);
}

// The caller holds the mutex. When 256 frames are waiting, the next one is dropped and the older
// ones stay.
void HostChannel::State::DeliverLocked(uint32_t tag, const std::vector<uint8_t>& block)
{
    if (!target) {
        if (pending.size() >= kMaxPendingFrames) {
            Report(2, "Dropped a host frame: the game is not ready for it");
            return;
        }
        pending.emplace_back(tag, block);
        return;
    }
    if (!SendCopyData(target, hostWindow, tag, block))
        Report(2, "Host frame not delivered to the game window");
}

void HostChannel::State::SendToHost(uint32_t tag, const std::vector<uint8_t>& block)
{
    const std::vector<uint8_t> frame = BuildHostFrame(tag, block);
    if (frame.empty()) {
        Report(2, "Not sending a malformed block to the host");
        return;
    }
    ssize_t sent;
    do {
        // A sequenced-packet socket takes a frame whole or fails, so only an interrupted call is
        // repeated. MSG_NOSIGNAL turns a vanished host into an error code; without it SIGPIPE
        // could end the game.
        sent = ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(frame.size()))
        Report(2, "Frame of " + std::to_string(frame.size()) + " bytes not sent to the host: " +
                      (sent < 0 ? ChannelError() : std::string("cut")));
}

// False once the channel is over (host gone, error).
bool HostChannel::State::Receive(uint8_t* buffer)
{
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
    // Waits without a time limit, so only the host or the wake byte from Close gets the thread
    // moving.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0)
        return errno == EINTR;
    // Tested before the socket, so that closing wins over packets still waiting there.
    if (fds[1].revents & POLLIN)
        return false;
    // Hang-up and error have to go on to recv too; returning here would make the loop spin, as
    // poll would report them again at once.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return true;
    // MSG_TRUNC: the packet's real size, also when it does not fit.
    const ssize_t received = ::recv(fd, buffer, kMaxHostFrameBytes, MSG_TRUNC | MSG_DONTWAIT);
    if (received < 0) {
        if (errno == EINTR || errno == EAGAIN)
            return true;
        Report(3, "Host channel " + path + ": " + ChannelError());
        return false;
    }
    // An empty packet also reads as 0 bytes, so 0 counts as the end only together with a hang-up
    // or error. Otherwise it goes on and is dropped as short.
    if (received == 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
        Report(1, "The host closed its channel " + path);
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the same lock that reads the target: SetTarget either finds the flag or has
        // already stored the window posted to below.
        hostGone = true;
        // The game ends as when its host window is closed.
        if (target)
            PostMessage(target, WIN::WM_CLOSE, 0, 0);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(received);
    // Must precede the parsing: with MSG_TRUNC the size can exceed what the buffer holds, and
    // ParseHostFrame would read past its end.
    if (size > kMaxHostFrameBytes) {
        Report(2, "Dropped a host frame of " + std::to_string(size) + " bytes: larger than " +
                      std::to_string(kMaxHostFrameBytes));
        return true;
    }
    uint32_t tag = 0;
    std::vector<uint8_t> block;
    switch (ParseHostFrame(buffer, size, tag, block)) {
    case HostFrameStatus::Short:
        Report(2, "Dropped a short host frame of " + std::to_string(size) + " bytes");
        return true;
    case HostFrameStatus::TrailingBytes:
        Report(2, "Dropped a host frame of " + std::to_string(size) + " bytes: longer than its length field");
        return true;
    case HostFrameStatus::Complete: break;
    }
    std::lock_guard<std::mutex> lock(mutex);
    DeliverLocked(tag, block);
    return true;
}

void HostChannel::State::Read()
{
    // Plain memory: the collector has no business scanning received bytes.
    const std::unique_ptr<uint8_t, FreeDeleter> buffer(static_cast<uint8_t*>(std::malloc(kMaxHostFrameBytes)));
    if (!buffer) {
        Report(3, "No memory for the host channel");
        return;
    }
    // ParseHostFrame copies the block out, so one buffer serves each packet in turn.
    while (Receive(buffer.get())) {
    }
}

// The reset to -1 makes a second call do nothing and turns IsOpen false.
void HostChannel::State::CloseFds()
{
    for (int* descriptor : {&fd, &wakeFds[0], &wakeFds[1]}) {
        if (*descriptor >= 0)
            ::close(*descriptor);
        *descriptor = -1;
    }
}

HostChannel::HostChannel() : state(new State) {}

HostChannel::~HostChannel()
{
    Close();
}

// Stays true after the host hangs up, since the reader only ends then; fd is reset by Close.
bool HostChannel::IsOpen() const
{
    return state->fd >= 0;
}

WindowHandle HostChannel::GetHostWindow() const
{
    return state->hostWindow;
}

bool HostChannel::Open(uint32_t hostId, pid_t hostPid)
{
    Close();
    State& s = *state;
    s.path = GetHostSocketPath(hostId);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (s.path.empty()) {
        Report(3, "No host socket for window " + std::to_string(hostId));
        return false;
    }
    // The address was zeroed, so the terminator is already in place.
    std::memcpy(address.sun_path, s.path.c_str(), s.path.size());
    s.fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (s.fd < 0 || ::connect(s.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        Report(3, "Cannot reach the host on " + s.path + ": " + ChannelError());
        s.CloseFds();
        return false;
    }
    // The kernel supplies these credentials; they are not data the peer sends.
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(s.fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof(peer)) {
        Report(2, "Refused host channel " + s.path + ": no peer credentials");
        s.CloseFds();
        return false;
    }
    if (peer.uid != ::getuid()) {
        Report(2, "Refused host channel of user " + std::to_string(peer.uid) + " on " + s.path);
        s.CloseFds();
        return false;
    }
    if (peer.pid != hostPid) {
        Report(2, "Refused host channel of process " + std::to_string(peer.pid) + " on " + s.path +
                      ": not the one that started the game");
        s.CloseFds();
        return false;
    }
    const timeval timeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    // A packet has to fit the send buffer whole, hence the largest frame plus 64 bytes: 1,048,640.
    const int sendBuffer = static_cast<int>(kMaxHostFrameBytes + 64);
    ::setsockopt(s.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    // Capped by the system; larger frames are refused when sent.
    ::setsockopt(s.fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof(sendBuffer));
    if (::pipe2(s.wakeFds, O_CLOEXEC) != 0) {
        Report(3, "Host channel " + s.path + ": " + ChannelError());
        s.CloseFds();
        return false;
    }
    // The user data goes in before the procedure that reads it, and the reader starts last, when
    // the window it names as sender exists.
    s.hostWindow = CreateMessageWindow("Brisk Host Window");
    SetUserData(s.hostWindow, &s);
    SetWindowProcedure(s.hostWindow, &State::Procedure);
    s.reader = std::thread([&s] { s.Read(); });
    Report(1, "Connected to the host on " + s.path);
    return true;
}

void HostChannel::Close()
{
    State& s = *state;
    // Failed attempts in Open also leave fd at -1, and they end before a window or thread is made.
    if (s.fd < 0)
        return;
    // The reader has to be joined before the descriptors are closed; otherwise it could poll
    // numbers the system has already given to other files.
    if (s.reader.joinable()) {
        const char wake = 1;
        while (::write(s.wakeFds[1], &wake, 1) < 0 && errno == EINTR) {
        }
        s.reader.join();
    }
    SetUserData(s.hostWindow, nullptr);
    DestroyWindow(s.hostWindow);
    s.hostWindow = 0;
    s.CloseFds();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A later Open must not find the former host's target, flag or frames.
    s.target = 0;
    s.hostGone = false;
    s.pending.clear();
}

} // namespace WND
