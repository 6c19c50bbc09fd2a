#pragma once

#include <utility>

namespace Poco::Net {
class SocketAddress;
}

namespace SYS {

// A program the client starts (a browser, a bug report sender) must not
// inherit its descriptors.

// Sets FD_CLOEXEC; false when the descriptor is not open.
bool SetCloseOnExec(int descriptor);

// A POCO HTTP(S) client session whose socket is marked close-on-exec as soon
// as it is connected; POCO opens it inside sendRequest, out of our reach.
template <class Session>
class CloseOnExecSession : public Session
{
public:
    template <class... Arguments>
    explicit CloseOnExecSession(Arguments&&... arguments) : Session(std::forward<Arguments>(arguments)...)
    {
    }

protected:
    void connect(const Poco::Net::SocketAddress& address) override
    {
        try {
            Session::connect(address);
        } catch (...) {
            MarkSocket();
            throw;
        }
        MarkSocket();
    }

private:
    void MarkSocket()
    {
        if (this->socket().impl())
            SetCloseOnExec(static_cast<int>(this->socket().impl()->sockfd()));
    }
};

} // namespace SYS
