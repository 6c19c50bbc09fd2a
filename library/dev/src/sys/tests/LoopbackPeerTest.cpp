#include "library/dev/src/sys/LoopbackPeer.h"

#include <sstream>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

uint32_t Address(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// The kernel's layout, with the entries the search must tell apart: the
// server's own accepted socket (the mirror of the one looked for), the
// listener, and a connection from the same port that has gone (TIME_WAIT
// prints uid 0).
const char* const kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:06A8 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 100 1 0 100 0 0 10 0\n"
    "   1: 0100007F:06A8 0100007F:A000 01 00000000:00000000 00:00000000 00000000  1000        0 101 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:A000 0100007F:06A8 01 00000000:00000000 00:00000000 00000000 65534        0 102 1 0 20 4 30 10 -1\n"
    "   3: 0100007F:A001 0100007F:06A8 06 00000000:00000000 03:00001000 00000000     0        0 0 3 0\n"
    "   4: 0100007F:A002 0100007F:06A8 05 00000000:00000000 00:00000000 00000000  1000        0 0 1 0\n"
    "   5: garbage line\n"
    "   6: 0100007F:A003 0100007F:06A8 01 00000000:00000000 00:00000000 00000000 -1 0 0\n";

TEST(LoopbackPeerTest, TheSocketTableGivesTheOwnerOfTheConnectingEnd)
{
    const uint32_t loopback = Address("127.0.0.1");
    const struct
    {
        uint16_t peerPort;
        bool found;
        uint32_t uid;
    } rows[] = {
        {0xA000, true, 65534}, // the peer's socket, not the server's mirror of it (1000)
        {0xA001, false, 0},    // gone: a TIME_WAIT entry tells no owner
        {0xA002, true, 1000},  // closing: still its owner's
        {0xA003, false, 0},    // a malformed uid
        {0xA004, false, 0},    // not in the table
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.peerPort);
        std::istringstream table(kTable);
        uint32_t uid = 12345;
        EXPECT_EQ(SYS::FindTcpConnectionUser(table, loopback, row.peerPort, loopback, 0x06A8, uid), row.found);
        if (row.found)
            EXPECT_EQ(uid, row.uid);
    }
    // Another address on either end matches nothing.
    std::istringstream table(kTable);
    uint32_t uid = 0;
    EXPECT_FALSE(SYS::FindTcpConnectionUser(table, Address("127.0.0.2"), 0xA000, loopback, 0x06A8, uid));
}

TEST(LoopbackPeerTest, AConnectionOfThisProcessIsOurs)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = Address("127.0.0.1");
    socklen_t length = sizeof where;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    ASSERT_EQ(listen(listener, 1), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length), 0);
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    const int accepted = accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    uint32_t uid = 12345;
    EXPECT_TRUE(SYS::FindLoopbackPeerUser(accepted, uid));
    EXPECT_EQ(uid, geteuid());
    // A socket without a peer (the listener) has no owner to tell.
    EXPECT_FALSE(SYS::FindLoopbackPeerUser(listener, uid));
    close(accepted);
    close(client);
    close(listener);
}

} // namespace
