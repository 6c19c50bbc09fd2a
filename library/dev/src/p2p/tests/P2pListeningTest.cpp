// The port counter is set once a process, by the first client: the case runs
// in a process of its own.
#include "library/dev/src/p2p/P2pClient.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/net/Network.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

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
    // A death test re-runs the program for this case alone: no client came before.
    EXPECT_EXIT(
        {
            NET::Initialize();
            TakenPorts taken(102);
            if (taken.first == 0) {
                std::fprintf(stderr, "no 102 consecutive free ports\n");
                std::exit(2);
            }
            P2PTEST::RecordingServerInterface connection;
            TST::LogCapture capture;
            P2P::P2pClient client(&connection, 3, static_cast<unsigned short>(taken.first), 20000);
            const int last = taken.first + 101;
            const bool logged =
                capture.Contains("P2PClient: No listening available port found in range (" + std::to_string(last) +
                                     ", " + std::to_string(last + 100) + ")",
                                 "ERROR", "Quarrow.P2P");
            if (client.GetListeningPort() != 0 || !logged) {
                std::fprintf(stderr, "listening port %u, logged %d\n", unsigned(client.GetListeningPort()), logged);
                std::exit(1);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
