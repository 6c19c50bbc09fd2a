/*
 * Gives the city tests an avatar that can be driven without a real server. The constructor builds
 * physics, a body definition and the agent, then ties the hub's clients to recording connections.
 * Tests act on the agent directly or through Lua, and read the result back from the recorded
 * packets. SpawnZoneAvatar plays the server's part and needs an avatar bound beforehand. The
 * destructor undoes the process-wide state step by step, so that the next test starts afresh.
 */
#include "arbor/src/corvo/tests/support/CityAvatarFixture.h"

#include "library/dev/src/lua/ScriptValues.h"
#include "library/dev/src/onlineframework/tests/support/RunProtected.h"
#include "library/dev/src/phy/ActorDef.h"
#include "library/dev/src/phy/ElementDef.h"
#include "library/dev/src/phy/GeomDef.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace CorvoTest {

CityAvatarTest::CityAvatarTest() : physics(PHY::PhysicManager::GetInstance()), state(LuaPlus::LuaState::Create(true))
{
    physics->Init();
    // MakeAgent dereferences this definition, so it is completed before the first agent and must
    // outlive every agent made from it.
    definition.reset(new LSD::ObjectDef("Avatar", "agent"));
    std::unique_ptr<PHY::ElementDef> body(new PHY::ElementDef);
    body->CreateActor<PHY::ActiveActorDef>("body")->CreateGeom<PHY::Geoms::SphereDef>("Body_Sphere")->Radius = 1.0f;
    definition->SetPhysicsDef(std::move(body));
    agent = MakeAgent("avatar");
    player = agent.get();
    // The lambda captures the fixture, which is why the destructor has to clear the finder.
    Corvo::Agent::SetPlayerAgentFinder([this] { return player; });
    hub->GetZoneClient().Initialize(&net, kMain, &listener, nullptr);
    hub->GetLocationClient().Initialize(kMain, &locationNet, &hub->GetLocationHandler());
    LuaPlus::LuaObject globals = state->GetGlobals();
    agent->InitLuaObject(globals);
}

CityAvatarTest::~CityAvatarTest()
{
    // The agent goes first, while the hub, the Lua state and the physics world are still there.
    agent.reset();
    Corvo::Agent::SetPlayerAgentFinder(nullptr);
    // The lookup may give null, since a test can take the handler off the hub.
    if (OnlineFramework::LocationClientHandler* const location = hub->FindLocationHandler())
        location->ResetTeleport();
    hub->GetZoneClient().SetAvatar(nullptr);
    // The peer client unregisters from the connection, which goes first.
    hub->GetZoneClient().SetP2pClient(nullptr);
    LuaPlus::LuaState::Destroy(state);
    LUA::ResetMetatableCaches();
    physics->ClearAllCollisions();
    physics->ReleaseWorld();
    PHY::PhysicManager::ReleaseInstance();
}

std::unique_ptr<Corvo::Agent> CityAvatarTest::MakeAgent(const std::string& name)
{
    return world.Make<Corvo::Agent>(*definition, name);
}

std::string CityAvatarTest::Run(const std::string& code)
{
    return OFWTEST::RunProtected(state, code);
}

// A failed ASSERT leaves only this helper; the calling test runs on.
void CityAvatarTest::SpawnZoneAvatar()
{
    ZoneManagement::Avatar* const avatar = hub->GetZoneClient().GetAvatar();
    ASSERT_NE(avatar, nullptr);
    ZoneManagement::InstanceSelectionPreferences preferences;
    avatar->Spawn(3, SPM::V3d(1, 2, 3), SPM::V3d(0, 0, 1), preferences, 0);
    ZoneMessages::SpawnAckMessage ack;
    ack.instanceId = 11;
    ack.instanceCode = "ABC";
    ack.zoneId = 3;
    // The acknowledgement is injected as if it came over the main stream, for the zone 3 just
    // requested, and takes effect only when the queue is handled.
    NET::Message packet = ZONETEST::Packet(ZoneMessages::kSpawnAck, ZONETEST::BodyOf(ack));
    net.Inject(kMain, NETTEST::LoopbackAddress(4001), packet);
    net.HandleQueuedMessages();
    ASSERT_TRUE(avatar->HasSpawned());
    // Read after the acknowledgement is handled, so that the peer joins the diffusion list of the
    // instance actually entered.
    const std::string code = hub->GetZoneClient().GetServiceCode();
    hub->GetZoneClient().GetP2pClient()->AddClient(
        code, kPeer, P2P::ClientInfo(kPeer, 0, 0, 0, {ZoneManagement::Client::ZoneDiffusionListId(code)}, 77));
    net.ClearSent();
}

// A packet can hold several messages, so both levels are walked. Moves 0x90 and 0x00 to stream 30
// give {0x90, 0x00}; a move on stream 1 is left out.
std::vector<std::uint8_t> CityAvatarTest::SentMoveFlags() const
{
    std::vector<std::uint8_t> flags;
    for (const NETTEST::SentPacket& packet : net.GetSent())
        for (const auto& message : packet.messages)
            if (packet.streamId == kPeer && message.first == ZoneMessages::kMove)
                flags.push_back(ZONETEST::Decode<ZoneMessages::MoveMessage>(message.second).moveFlags);
    return flags;
}

// Counts over all streams, unlike SentMoveFlags, since the last clearing of the record.
std::size_t CityAvatarTest::CountSentOfType(std::uint8_t type) const
{
    std::size_t count = 0;
    for (const NETTEST::SentPacket& packet : net.GetSent())
        for (const auto& message : packet.messages)
            count += message.first == type ? 1 : 0;
    return count;
}

} // namespace CorvoTest
