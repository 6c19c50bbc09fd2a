// Its own program: the port counter is set once a process, by the first client.
#include "p2p/P2pClient.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/Network.h"
#include "p2p/tests/support/P2pFixtures.h"
#include "testsupport/LogCapture.h"

namespace {

// UDP sockets holding `count` consecutive ports from some base; closed with it.
class TakenPorts
{
public:
    explicit TakenPorts(int count)
    {
        for (int base = 20000; base < 60000 && sockets.empty(); base += 500) {
            for (int i = 0; i < count; ++i) {
                const int fd = socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_ANY);
                address.sin_port = htons(static_cast<std::uint16_t>(base + i));
                if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                    if (fd >= 0)
                        close(fd);
                    Release();
                    break;
                }
                sockets.push_back(fd);
            }
            if (!sockets.empty())
                first = base;
        }
    }
    ~TakenPorts() { Release(); }

    int first = 0;

private:
    void Release()
    {
        for (int fd : sockets)
            close(fd);
        sockets.clear();
    }
    std::vector<int> sockets;
};

TEST(P2pListeningTest, WithEveryPortOfTheRangeTakenTheClientHasNoCapability)
{
    NET::Initialize();
    TakenPorts taken(102);
    ASSERT_NE(taken.first, 0);
    P2PTEST::RecordingServerInterface connection;
    TST::LogCapture capture;
    P2P::P2pClient client(&connection, 3, static_cast<unsigned short>(taken.first), 20000);
    EXPECT_EQ(client.GetListeningPort(), 0u);
    const int last = taken.first + 101;
    EXPECT_TRUE(capture.Contains("P2PClient: No listening available port found in range (" + std::to_string(last) +
                                     ", " + std::to_string(last + 100) + ")",
                                 "ERROR", "Quarrow.P2P"));
}

} // namespace
