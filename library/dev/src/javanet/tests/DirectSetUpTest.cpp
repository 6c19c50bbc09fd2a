// The direct transport's set-up: its log lines, correlators and request
// messages, and the one "JavaNET" stack of the process.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/javanet/ClientNewImpl.h"
#include "library/dev/src/javanet/JavaNetProtocol.h"
#include "javanet/TestService.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"
#include "library/dev/src/net/ProtocolRepository.h"
#include "library/dev/src/net/testing/ManualTimerClock.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

// No stream is opened in these tests and the clock is never run, so queued messages stay where
// they are and can be looked at.
class DirectSetUpTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    JavaNET::ClientNewImpl& Transport() { return *static_cast<JavaNET::ClientNewImpl*>(tst.GetImplementation()); }
    // "[TST:<transport>] ", as the transport starts its lines.
    std::string Prefix()
    {
        char text[64];
        // The address ties a line to one transport. This matters where two services of the same
        // name live in one process.
        std::snprintf(text, sizeof text, "[TST:%p] ", static_cast<void*>(&Transport()));
        return text;
    }

    NETTEST::ManualTimerClock clock;
    TST::LogCapture capture;
    JAVANETTEST::RecordingListener listener;
    // Built after the capture, so the line the transport logs while it is being constructed is
    // caught. The first test depends on this order.
    JavaNET::TestService::TestService tst{listener, clock.GetReactor()};
};

TEST_F(DirectSetUpTest, ItsLinesNameTheServiceAndTheParameters)
{
    EXPECT_TRUE(capture.Contains("JavaNETClient using MERGED code WITHOUT idle timeout (client behavior)", "DEBUG",
                                 "Quarrow.JavaNET"));
    const ACE_INET_Addr proxyAddress(static_cast<u_short>(3128), "127.0.0.2");
    tst.SetJavaConnectionParameters("127.0.0.1", 8080, "/net/perform", 3, false, proxyAddress, false);
    // The line is matched as it is written, with no space between the count and the next name. The
    // address in parentheses is the one the host was resolved to.
    EXPECT_TRUE(capture.Contains(Prefix() + "JavaService: Connection parameters 127.0.0.1:8080 (127.0.0.1)"
                                            "connectionCount : 3enableAutoRetry : 0",
                                 "DEBUG"));
    // A proxy address was given, but with the flag false it must not be used. This has to be
    // checked before the next call, which does log the line and would stay in the capture.
    EXPECT_EQ(capture.Dump().find("JavaService: Using proxy"), std::string::npos);
    tst.SetJavaConnectionParameters("127.0.0.1", 8080, "/net/perform", 5, true, proxyAddress, true);
    EXPECT_TRUE(capture.Contains(Prefix() + "JavaService: Using proxy 127.0.0.2:3128", "INFO"));
    EXPECT_TRUE(capture.Contains(Prefix() + "JavaService: Connection parameters 127.0.0.1:8080 (127.0.0.1)"
                                            "connectionCount : 5enableAutoRetry : 1"));
}

TEST_F(DirectSetUpTest, CorrelatorsCountFromOneAndAGivenOneIsKept)
{
    JavaNET::ClientNewImpl& transport = Transport();
    // The code has four letters, of which the message keeps three, as the check of the first
    // queued message shows. A correlator of 0 asks the transport to number the message itself.
    EXPECT_EQ(transport.QueueMessage(1, NET::Data(), "QLBX", 0), 1u);
    EXPECT_EQ(transport.QueueMessage(1, NET::Data(), "QLB", 0), 2u);
    // A correlator other than 0 is taken as it stands and does not move the counter. The four
    // calls give 1, 2, 7 and then 3, not 8.
    EXPECT_EQ(transport.QueueMessage(1, NET::Data(), "QLB", 7), 7u);
    EXPECT_EQ(transport.QueueMessage(1, NET::Data(), "QLB", 0), 3u);
    const NET::Message first = transport.GetQueuedMessages()[0];
    EXPECT_EQ(std::string(first.GetSessionLayer().GetServiceCode()), "QLB");
    EXPECT_TRUE(first.GetSessionLayer().HasFlag(NET::SessionLayer::kServiceCodeFlag));
    EXPECT_TRUE(first.GetSessionLayer().HasFlag(NET::SessionLayer::kCorrelatorFlag));
    EXPECT_TRUE(capture.Contains(Prefix() + "queued message with correlator 7 and old correlator 7", "DEBUG"));
}

// The stack is the process's: each case runs in a process of its own.
TEST_F(DirectSetUpTest, TheFirstStackBuiltServesEveryLaterTransport)
{
    // The child process starts the test afresh and builds its own fixture, so no stack made by an
    // earlier test is carried over into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The second service names another host, port and path, yet must get the very same pointer,
    // which is also the one the repository holds under "JavaNET". The outcome leaves the child as
    // its exit code, since the parent sees neither its variables nor its log capture.
    EXPECT_EXIT(
        {
            tst.SetJavaConnectionParameters("127.0.0.1", 8080, "/net/perform", 3, false, ACE_INET_Addr(), false);
            NET::Protocol* const first = Transport().GetJavaNetProtocol();
            JAVANETTEST::RecordingListener other;
            JavaNET::TestService::TestService second(other, clock.GetReactor());
            second.SetJavaConnectionParameters("127.0.0.2", 9090, "/other", 3, false, ACE_INET_Addr(), false);
            auto& transport = *static_cast<JavaNET::ClientNewImpl*>(second.GetImplementation());
            const bool shared = transport.GetJavaNetProtocol() == first && first != nullptr &&
                                NET::ProtocolRepository::GetInstance()->GetProtocol("JavaNET") == first &&
                                dynamic_cast<NET::JavaNetProtocol*>(first) != nullptr;
            std::exit(shared && !capture.Contains("JavaNet initialization error") ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Every parameter is missing here. Each gap logs its own error, so the first does not hide the
    // other two, and a stack is still returned: a caller cannot tell a failed set-up from a null
    // pointer.
    EXPECT_EXIT(
        {
            Transport().SetJavaConnectionParameters("", 0, "", false, ACE_INET_Addr(), ACE_INET_Addr(),
                                                    3, false);
            NET::Protocol* const stack = Transport().GetJavaNetProtocol();
            const bool logged = capture.Contains("JavaNet initialization error: Empty URL!", "ERROR") &&
                                capture.Contains("JavaNet initialization error: No port specified!", "ERROR") &&
                                capture.Contains("JavaNet initialization error: No request path specified!",
                                                 "ERROR");
            std::exit(logged && stack != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
