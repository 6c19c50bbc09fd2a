/*
 * Pins the bytes of the peer-to-peer message bodies, the session header that goes with them and
 * the log lines about them. Messages from the factory are compared with golden files or read back,
 * while golden, cut and hand-built bytes go through Received and Read into structs. The small
 * records for client info, destination codes and list states are checked directly. Type numbers
 * stand as literals in the tables, so a changed constant fails here instead of moving along with
 * the code.
 */
#include "library/dev/src/p2p/P2pMessages.h"

#include <cstdint>
#include <list>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/p2p/ClientInfo.h"
#include "library/dev/src/p2p/Destination.h"
#include "library/dev/src/p2p/DiffusionListState.h"
#include "library/dev/src/p2p/LogUtils.h"
#include "library/dev/src/p2p/MsgFactory.h"
#include "library/dev/src/p2p/tests/support/P2pFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using P2PTEST::BytesOf;
using P2PTEST::ReadFixture;
using P2PTEST::Received;

const P2P::MsgFactory& Factory()
{
    return P2P::MsgFactory::GetInstance();
}

// The golden NewConnect files decode to exactly this record, so a changed value here needs new
// files. A second list id would also lengthen the body by four bytes, past the 43 the test
// expects.
P2P::ClientInfo SampleInfo()
{
    return P2P::ClientInfo(5, 0, 4000, 6, {7}, 9);
}

// A wrong entry count is only recorded, since EXPECT does not stop the test; at(0) then throws on
// an empty message instead of reading past the end. The reference is tied to the message, which
// has to outlive it.
const NET::ApplicationLayer::Entry& OnlyEntry(const NET::Message& message)
{
    EXPECT_EQ(message.GetApplicationLayer().GetMessages().size(), 1u);
    return message.GetApplicationLayer().GetMessages().at(0);
}

TEST(P2pMessagesTest, FactoryNewConnectIsTheFortyThreeBytesOfTheWire)
{
    const NET::Message message = Factory().GenerateNewConnectMsg("ABC", SampleInfo());
    const NET::ApplicationLayer::Entry& entry = OnlyEntry(message);
    EXPECT_EQ(entry.first, P2P::kNewConnect);
    const std::string golden = ReadFixture("NewConnectV0.bin");
    // ReadFixture gives an empty string for a file it cannot open, so this assertion is also what
    // stops the test when the file is missing.
    ASSERT_EQ(golden.size(), 43u);
    EXPECT_EQ(BytesOf(entry.second), golden);
    EXPECT_FALSE(message.GetSessionLayer().HasFlag(NET::SessionLayer::kServiceCodeFlag));

    P2P::NewConnectMessage read;
    ASSERT_TRUE(Received(P2P::kNewConnect, golden).Read(read));
    EXPECT_EQ(read.clientInfo, SampleInfo());
    EXPECT_EQ(read.destination, "ABC");
}

TEST(P2pMessagesTest, AVersionTwoClientInfoHasNoLegacyWord)
{
    P2P::NewConnectMessage read;
    ASSERT_TRUE(Received(P2P::kNewConnect, ReadFixture("NewConnectV2.bin")).Read(read));
    EXPECT_EQ(read.clientInfo, SampleInfo());
    EXPECT_EQ(read.destination, "ABC");
}

TEST(P2pMessagesTest, OkConnectCarriesItsDestinationExceptAtVersionZero)
{
    const struct
    {
        const char* file;
        const char* destination;
    } rows[] = {{"OkConnectV0.bin", ""}, {"OkConnectV1.bin", "ABC"}, {"OkConnectV2.bin", "ABC"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        P2P::OkConnectMessage read;
        ASSERT_TRUE(Received(P2P::kOkConnect, ReadFixture(row.file)).Read(read));
        EXPECT_EQ(read.clientId, 42u);
        EXPECT_EQ(read.destination, row.destination);
    }

    TST::LogCapture capture;
    // The comparison below shows that the factory writes version 1. It is given a single id, 42,
    // which the log line prints both as stream and as client id.
    const NET::Message message = Factory().GenerateOkConnectMsg("ABC", 42);
    EXPECT_EQ(BytesOf(OnlyEntry(message).second), ReadFixture("OkConnectV1.bin"));
    EXPECT_TRUE(capture.Contains("GenerateOkConnectMsg for StreamID[42] clientId[42]", "DEBUG", "Quarrow.P2P"));
}

TEST(P2pMessagesTest, OnlyConnectDisconnectAndAddDiffusionListCarryTheDestinationInTheHeader)
{
    const P2P::ClientInfo info = SampleInfo();
    P2P::DiffusionListState state("ABCD");
    const struct
    {
        const char* name;
        NET::Message message;
        std::uint8_t type;
        bool withCode;
    } rows[] = {
        {"P2pConnect", Factory().GenerateP2pConnectMsg(info, "ABCD"), 48, true},
        {"P2pDisconnect", Factory().GenerateP2pDisconnectMsg("ABCD"), 49, true},
        {"AddDiffusionList", Factory().GenerateAddDiffusionListMsg(info, 7, "ABCD"), 55, true},
        {"AddDiffusionList list", Factory().GenerateAddDiffusionListMsg(info, std::list<std::uint32_t>{7, 8}, "ABCD"),
         55, true},
        {"RemoveDiffusionList", Factory().GenerateRemoveDiffusionListMsg("ABCD", 5, 7), 50, false},
        {"AddClient", Factory().GenerateAddClientMsg(info, "x", 3), 52, false},
        {"RemoveClient", Factory().GenerateRemoveClientMsg("ABCD", info), 53, false},
        {"OkConnect", Factory().GenerateOkConnectMsg("ABCD", 5), 54, false},
        {"NewConnect", Factory().GenerateNewConnectMsg("ABCD", info), 56, false},
        {"KeepAlive", Factory().GenerateKeepAliveMsg(true), 191, false},
        {"DiffusionListState", Factory().GenerateDiffusionListStateMsg(state), 200, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OnlyEntry(row.message).first, row.type);
        const NET::SessionLayer& session = row.message.GetSessionLayer();
        EXPECT_EQ(session.HasFlag(NET::SessionLayer::kServiceCodeFlag), row.withCode);
        if (row.withCode) {
            // The length is passed because the code is three raw bytes that may be zero, not a C
            // string. Of ABCD only ABC goes into the header.
            EXPECT_EQ(std::string(session.GetServiceCode(), 3), "ABC");
        }
    }

    // A destination that peers cut short is padded with 0.
    const NET::Message shortOne = Factory().GenerateP2pConnectMsg(info, "A");
    EXPECT_EQ(std::string(shortOne.GetSessionLayer().GetServiceCode(), 3), std::string("A\0\0", 3));
}

TEST(P2pMessagesTest, EveryBodyReadsBackWhatTheFactoryWrote)
{
    const P2P::ClientInfo info(5, 0x7f000001, 4000, 6, {7, 8}, 9);

    P2P::P2pConnectMessage connect;
    ASSERT_TRUE(NET::RefCountedMessage(Factory().GenerateP2pConnectMsg(info, "ABC")).Read(connect));
    EXPECT_EQ(connect.clientInfo, info);

    P2P::RemoveDiffusionListMessage remove;
    ASSERT_TRUE(NET::RefCountedMessage(Factory().GenerateRemoveDiffusionListMsg("ABC", 5, 7)).Read(remove));
    EXPECT_EQ(remove.destination, "ABC");
    EXPECT_EQ(remove.clientId, 5u);
    EXPECT_EQ(remove.diffusionListId, 7u);

    P2P::AddClientMessage add;
    ASSERT_TRUE(NET::RefCountedMessage(Factory().GenerateAddClientMsg(info, "text", 3)).Read(add));
    EXPECT_EQ(add.clientInfo, info);
    EXPECT_EQ(add.text, "text");
    EXPECT_EQ(add.value, 3u);

    P2P::RemoveClientMessage removeClient;
    ASSERT_TRUE(NET::RefCountedMessage(Factory().GenerateRemoveClientMsg("ABC", info)).Read(removeClient));
    EXPECT_EQ(removeClient.clientId, 5u);
    EXPECT_EQ(removeClient.destination, "ABC");

    P2P::AddDiffusionListMessage lists;
    ASSERT_TRUE(NET::RefCountedMessage(Factory().GenerateAddDiffusionListMsg(info, {3, 4}, "ABC")).Read(lists));
    EXPECT_EQ(lists.clientId, 5u);
    EXPECT_EQ(lists.diffusionListIds, (std::list<std::uint32_t>{3, 4}));

    for (const bool answer : {true, false}) {
        // Starts as the opposite of the answer, so a Read that left the variable alone would fail
        // the comparison.
        bool read = !answer;
        const NET::Message keepAlive = Factory().GenerateKeepAliveMsg(answer);
        // Four zero bytes of version, then one byte for the bool: true is 00 00 00 00 01. Without
        // the explicit length the literal would end at its first zero.
        EXPECT_EQ(BytesOf(OnlyEntry(keepAlive).second), std::string("\0\0\0\0", 4) + (answer ? '\1' : '\0'));
        ASSERT_TRUE(NET::RefCountedMessage(keepAlive).Read(read));
        EXPECT_EQ(read, answer);
    }

    P2P::DiffusionListState state("ABC");
    // A list has to exist before members are added, as AddMember on an absent id does nothing.
    // List 9 stays without members, so the golden bytes cover an empty list too.
    state.AddDiffusionList(7);
    state.AddMember(7, {12, 100});
    state.AddMember(7, {15, 101});
    state.AddDiffusionList(9);
    state.SetBroadcastServer(3, 1, 2);
    const NET::Message stateMessage = Factory().GenerateDiffusionListStateMsg(state);
    EXPECT_EQ(BytesOf(OnlyEntry(stateMessage).second), ReadFixture("DiffusionListState.bin"));
    P2P::DiffusionListState readState;
    ASSERT_TRUE(NET::RefCountedMessage(stateMessage).Read(readState));
    EXPECT_TRUE(readState == state);

    // No entry at the index: nothing is read and the body stays as it was.
    P2P::OkConnectMessage untouched;
    untouched.clientId = 77;
    // The message has one entry, at index 0. Asking for a missing entry returns false, whereas an
    // entry that is there but malformed throws.
    EXPECT_FALSE(NET::RefCountedMessage(stateMessage, 1).Read(untouched));
    EXPECT_EQ(untouched.clientId, 77u);
}

// Cuts good bodies at chosen offsets and expects the exception to name the kind of field being
// read there. In a NewConnect the version and two 4-byte numbers take offsets 0 to 11 and the port
// 12 and 13, so 13 bytes leave half a port. A cut to 24 ends right before the list count, and one
// to 42 loses just the last character of the destination.
TEST(P2pMessagesTest, BadBodiesFailWithTheTextOfTheFieldThatDoesNotFit)
{
    const std::string nc = ReadFixture("NewConnectV0.bin");
    // Its first 14 bytes hold the version, the map count, the key 7 and two of the four bytes of
    // that list's member count, so the read stops at std::list.
    const std::string state = ReadFixture("DiffusionListState.bin");
    const struct
    {
        const char* name;
        std::uint8_t type;
        // A std::string, as the bodies contain zero bytes. The row with ff ff ff 7f as list count
        // claims 2147483647 ids, low byte first, and has to fail at the first missing id.
        std::string body;
        const char* failure;
    } rows[] = {
        {"no version", 56, "", "Read Failed: Version not found"},
        {"cut in the port", 56, nc.substr(0, 13), "Read Failed: U16"},
        {"cut before the legacy word", 56, nc.substr(0, 20), "Read Failed: S32"},
        {"no list count", 56, nc.substr(0, 24), "Read Failed: std::list"},
        {"list count beyond the ids", 56, nc.substr(0, 24) + std::string("\xff\xff\xff\x7f", 4), "Read Failed: U32"},
        {"destination longer than the body", 56, nc.substr(0, 42), "Read Failed: std::string (wrong size)"},
        {"no map count", 200, std::string(4, '\0'), "Read Failed: std::map"},
        {"member list cut", 200, state.substr(0, 14), "Read Failed: std::list"},
        {"no keep-alive bool", 191, std::string(4, '\0'), "Read Failed: boolean"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const NET::RefCountedMessage message = Received(row.type, row.body);
        try {
            if (row.type == 56) {
                P2P::NewConnectMessage body;
                message.Read(body);
            } else if (row.type == 200) {
                P2P::DiffusionListState body;
                message.Read(body);
            } else {
                bool body = false;
                message.Read(body);
            }
            // Reached when Read returns at all, with true or false. An exception of another type
            // is not caught here and fails the test by itself.
            ADD_FAILURE() << "no exception";
        } catch (const NET::Serializer::Exception& failure) {
            EXPECT_STREQ(failure.what(), row.failure);
        }
    }
}

TEST(P2pMessagesTest, ListStatesAreEmptyOnlyWithoutMembersAndBroadcastServer)
{
    P2P::DiffusionListState none;
    EXPECT_TRUE(none.IsEmpty());

    P2P::DiffusionListState listedButServed;
    listedButServed.AddDiffusionList(4);
    // A non-zero first argument is enough: the list has no members and the other two values are 0,
    // yet the state is not empty.
    listedButServed.SetBroadcastServer(7, 0, 0);
    EXPECT_FALSE(listedButServed.IsEmpty());

    P2P::DiffusionListState oneMember;
    oneMember.AddDiffusionList(4);
    oneMember.AddDiffusionList(5);
    EXPECT_TRUE(oneMember.IsEmpty());
    oneMember.AddMember(5, {12, 0});
    EXPECT_FALSE(oneMember.IsEmpty());
    EXPECT_EQ(oneMember.GetDiffusionListIds(), (std::list<std::uint32_t>{4, 5}));

    // An absent id has no members, and asking or adding to it creates nothing.
    EXPECT_TRUE(oneMember.GetMembers(9).empty());
    oneMember.AddMember(9, {13, 0});
    EXPECT_EQ(oneMember.GetDiffusionListIds(), (std::list<std::uint32_t>{4, 5}));
    // A present id is not emptied by adding it again.
    oneMember.AddDiffusionList(5);
    EXPECT_EQ(oneMember.GetMembers(5).size(), 1u);

    P2P::DiffusionListState read;
    ASSERT_TRUE(Received(200, ReadFixture("DiffusionListStateEmpty.bin")).Read(read));
    EXPECT_TRUE(read.IsEmpty());
    ASSERT_TRUE(Received(200, ReadFixture("DiffusionListState.bin")).Read(read));
    EXPECT_FALSE(read.IsEmpty());
    EXPECT_EQ(read.GetMembers(7), (P2P::DiffusionListState::MemberList{{12, 100}, {15, 101}}));
    EXPECT_EQ(read.GetDestination(), "ABC");
}

TEST(P2pMessagesTest, ARepeatedMapKeyKeepsItsFirstEntry)
{
    // 7 -> (1, 2), then 7 -> (3, 4); no broadcast server, no destination.
    std::string body(4, '\0');
    // Map count 2; key 7 with one member, 1 and 2; key 7 again with one member, 3 and 4; then
    // zeros. The words are copied in the host's byte order, so the body is right only where that
    // matches the wire.
    const std::uint32_t words[] = {2, 7, 1, 1, 2, 7, 1, 3, 4, 0, 0};
    for (const std::uint32_t word : words)
        body.append(reinterpret_cast<const char*>(&word), 4);
    body.append(std::string(2, '\0') + std::string(2, '\0') + std::string(4, '\0'));
    P2P::DiffusionListState read;
    ASSERT_TRUE(Received(200, body).Read(read));
    // The second entry is read past but neither replaces nor extends the first: the result is one
    // member, not two.
    EXPECT_EQ(read.GetMembers(7), (P2P::DiffusionListState::MemberList{{1, 2}}));
}

TEST(P2pMessagesTest, LogStateOfPrintsEachListThenTheBroadcastServer)
{
    P2P::DiffusionListState state;
    // Added as 9, then 7, but expected in the log as 7, then 9: lists are printed in order of id.
    state.AddDiffusionList(9);
    state.AddDiffusionList(7);
    state.AddMember(7, {12, 0});
    state.AddMember(7, {15, 0});
    state.SetBroadcastServer(3, 1, 2);
    TST::LogCapture capture;
    P2P::LogStateOf(state);
    EXPECT_TRUE(capture.Contains("DiffListState: { 7 -> 12 15 , 9 -> <empty> ,  | 1:2}", "DEBUG", "Quarrow.P2P"))
        << capture.Dump();
}

TEST(P2pMessagesTest, LogLinesOfTheRecords)
{
    const P2P::ClientInfo info(5, 0x01020304, 4000, 0x7f000001, {7, 8}, 9);
    TST::LogCapture capture;
    P2P::LogConnectToP2PServer(info);
    P2P::LogAddDiffusionList(7);
    P2P::LogAddDiffusionList(std::list<std::uint32_t>{7, 8});
    P2P::LogRemoveDiffusionList(7);
    P2P::LogRemoveDiffusionList(std::list<std::uint32_t>{7, 8});
    P2P::LogClientDiffList(info);
    P2P::LogAddClient(info);
    const char* const lines[] = {
        ("Sending my ClientInfo to the server\n  Server streamId (could be null): 5\n  Local Address: 127.0.0.1\n"
         "  Listening port: 4000\n  Ip Address (could be null): 1.2.3.4\n  Diffusion list: 7 8 "),
        "Connecting to P2P diffusionList ( 7 8  ) ",
        "Adding diffusion list ( 7)",
        "Adding diffusion list ( 7 8 )",
        "Removing diffusion list ( 7)",
        "Removing diffusion list ( 7 8 )",
        "Client[5] diffusion list ( 7 8 )",
        "Adding new P2P client:  serverStreamId:5:  addr:1.2.3.4:  listenginPort:4000:  to the diffusionList ( 7 8  ):",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(capture.Contains(line, "", "Quarrow.P2P")) << capture.Dump();
    }
}

TEST(P2pMessagesTest, ClientInfoListOperations)
{
    P2P::ClientInfo info;
    info.SetDiffusionList(5);
    // 5 is there already and the second 3 repeats the first, so one id is appended: {5} becomes
    // {5, 3}.
    info.AddDiffusionLists({3, 5, 3});
    EXPECT_EQ(info.diffusionLists, (std::list<std::uint32_t>{5, 3}));
    EXPECT_EQ(info.GetFirstDiffusionList(), 5u);
    EXPECT_TRUE(info.HasDiffusionList(3));
    EXPECT_TRUE(P2P::ClientInfo::SharesDiffusionListWith({1, 3}, info));
    EXPECT_FALSE(P2P::ClientInfo::SharesDiffusionListWith({1, 2}, info));
    EXPECT_TRUE(info.RemoveDiffusionList(5));
    EXPECT_FALSE(info.RemoveDiffusionList(5));
    EXPECT_EQ(info.GetFirstDiffusionList(), 3u);
    info.RemoveDiffusionLists({3});
    // With no list left the answer is 0, the same as for a first list whose id is 0.
    EXPECT_EQ(info.GetFirstDiffusionList(), 0u);
}

// The value is the first character times 65535, plus the second times 255, plus the third. For ABC
// that is 65 * 65535 + 66 * 255 + 67 = 4276672; a fourth character adds nothing, and AB gives 67
// less. A first byte of ff counts as -1, which gives -65535 wrapped to unsigned.
TEST(P2pMessagesTest, DestinationCodeValueUsesSignedCharsAndPadsShortOnes)
{
    const struct
    {
        std::string destination;
        std::uint32_t value;
    } rows[] = {
        {"ABC", 4276672u},
        {"ABCD", 4276672u},
        {"AB", 4276605u},
        {"", 0u},
        {std::string("\xff\0\0", 3), static_cast<std::uint32_t>(-65535)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.destination);
        EXPECT_EQ(P2P::DestinationCodeValue(row.destination), row.value);
    }
}

} // namespace
