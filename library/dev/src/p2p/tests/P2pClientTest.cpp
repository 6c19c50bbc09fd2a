#include "p2p/P2pClient.h"

#include <ace/Reactor.h>
#include <ace/Select_Reactor.h>
#include <gtest/gtest.h>

#include "net/Network.h"
#include "p2p/MsgFactory.h"
#include "p2p/tests/support/P2pFixtures.h"

namespace {

TEST(P2pClientTest, MessagesForTheServerGoOnTheMainStreamAsTheyAre)
{
    NET::Initialize();
    ACE_Reactor reactor(new ACE_Select_Reactor, true);
    P2PTEST::RecordingServerInterface connection(&reactor);
    P2P::P2pClient client(&connection, 3, 0, 20000);
    EXPECT_EQ(client.GetNetworkInterface(), &connection);
    EXPECT_EQ(client.GetMainStreamId(), 3u);

    const NET::Message message = P2P::MsgFactory::GetInstance().GenerateKeepAliveMsg(true);
    message.GetSessionLayer().SetFlag(NET::SessionLayer::kReliableFlag, true);
    client.SendMessageToServer(message);
    ASSERT_EQ(connection.sent.size(), 1u);
    EXPECT_EQ(connection.sent[0].first, 3u);
    const NET::Message& sent = connection.sent[0].second;
    // Its own layers, the caller's body and flags.
    EXPECT_NE(&sent.GetSessionLayer(), &message.GetSessionLayer());
    EXPECT_EQ(sent.GetSessionLayer().GetFlags(), message.GetSessionLayer().GetFlags());
    EXPECT_EQ(sent.GetApplicationLayer().GetMessages()[0].second.GetBytes(),
              message.GetApplicationLayer().GetMessages()[0].second.GetBytes());
    EXPECT_EQ(message.GetApplicationLayer().GetMessageCount(), 1u);
}

} // namespace
