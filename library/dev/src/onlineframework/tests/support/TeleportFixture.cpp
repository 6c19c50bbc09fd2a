/*
 * Lets a test walk the hub's location handler through a teleport without a server. StartTeleport
 * sets the handler's state and sends the first request, ReplyAll hands it the answers directly,
 * and the Lua calls that follow are kept as text for CallCount and FindCall. The zone client, the
 * handler and the call observer all hold pointers into the fixture, so the destructor clears them
 * before the objects go.
 */
#include "library/dev/src/onlineframework/tests/support/TeleportFixture.h"

#include <sstream>

#include "library/dev/src/lua/ScriptValues.h"

namespace OFWTEST {

namespace {

// A table whose first three elements are numbers is written as a vector, so {0, 90, 0} gives
// "{0,90,0}" and further elements are left out. Other tables give "table", and whatever has no
// case of its own gives "nil".
std::string ArgumentText(const LuaPlus::LuaObject& value)
{
    std::ostringstream out;
    if (value.IsNumber())
        out << value.GetNumber();
    else if (value.IsString())
        out << value.GetString();
    else if (value.IsBoolean())
        out << (value.GetBoolean() ? "true" : "false");
    else if (value.IsTable() && value.GetByIndex(1).IsNumber() && value.GetByIndex(2).IsNumber() &&
             value.GetByIndex(3).IsNumber())
        out << "{" << value.GetByIndex(1).GetNumber() << "," << value.GetByIndex(2).GetNumber() << ","
            << value.GetByIndex(3).GetNumber() << "}";
    else if (value.IsTable())
        out << "table";
    else
        out << "nil";
    return out.str();
}

} // namespace

TeleportTest::TeleportTest() : state(LuaPlus::LuaState::Create(true))
{
    hub->RegisterLuaObjects(state);
    // Empty functions under the names the scripts would define. The recording is done by the
    // observer below, not by these.
    state->DoString("local f = function() end\n"
                    "BrowserHelpers = {AsksTeleportConfirmation = f}\n"
                    "ZoneAccess = {PopTeleportRestrictionMessage = f, PopTeleportCityRestrictionMessage = f}\n"
                    "Meridel = {PopErrorMessage = f, BusinessLog = {SendTeleportMessage = f}}\n"
                    "SetTeleportPosition = f\n"
                    "ChangeLevel = f\n");
    OnlineFramework::SetLuaCallObserver(
        [this](const std::string& place, const std::string& name, const std::vector<LuaPlus::LuaObject>& arguments) {
            // Arguments become text at once, so the recorded calls hold no Lua objects when the
            // state is destroyed.
            RecordedLuaCall call{place, name, {}};
            for (const LuaPlus::LuaObject& argument : arguments)
                call.arguments.push_back(ArgumentText(argument));
            calls.push_back(call);
        });
    agent = world.Make("player");
    // Reads withAgent and agent at each call, so a test can clear withAgent midway to act as if
    // there were no player agent.
    Handler().SetPlayerAgentFinder([this] { return withAgent ? agent : nullptr; });
}

TeleportTest::~TeleportTest()
{
    // The observer captures this fixture, so it must not stay installed after the test.
    OnlineFramework::SetLuaCallObserver(nullptr);
    Handler().SetPlayerAgentFinder(nullptr);
    Handler().ResetTeleport();
    hub->GetZoneClient().SetAvatar(nullptr);
    hub->ReleaseScriptReferences();
    LuaPlus::LuaState::Destroy(state);
    LUA::ResetMetatableCaches();
    delete agent;
}

void TeleportTest::WriteNameFiles(const std::string& cityMap, const std::string& cityZone)
{
    folder.WriteFile("CityShortNameMap.cfg", cityMap);
    WriteCityZone(cityZone);
    // The readers run after both files are written, as they take their contents from the folder
    // that is the current directory.
    Handler().InitializeCityShortnameMap();
    Handler().InitializeRestrictedAreaMap();
    hub->ReadCityZoneConfig();
}

void TeleportTest::PlaceLocalAvatar(std::uint16_t zone, std::uint64_t instance)
{
    avatar = std::make_unique<ZoneManagement::Avatar>(kOwnId);
    avatar->SetZoneId(zone);
    avatar->SetInstanceId(instance);
    // The zone client gets a plain pointer; the fixture keeps ownership.
    hub->GetZoneClient().SetAvatar(avatar.get());
}

void TeleportTest::RemoveLocalAvatar()
{
    hub->GetZoneClient().SetAvatar(nullptr);
    avatar.reset();
}

bool TeleportTest::StartTeleport(std::uint32_t targetId, const std::string& name, bool direct, bool summon)
{
    OnlineFramework::LocationClientHandler& handler = Handler();
    // Set ahead of the checks, so the summon flag changes even when the start is refused: a target
    // of 0, the own id 5, or a teleport still pending.
    handler.SetSummon(summon);
    if (targetId == 0 || targetId == kOwnId)
        return false;
    if (handler.IsTeleportationPending())
        return false;
    handler.SetTargetAvatarName(name);
    handler.SetTargetAvatarId(targetId);
    handler.SetPending(true);
    handler.SetDirect(direct);
    // The request goes last, when the handler already holds the target and the pending flag that a
    // reply is matched with.
    handler.GetClient().GetAvatarLocation(kOwnId, targetId);
    return true;
}

void TeleportTest::ReplyAll(std::uint16_t zone, std::uint64_t instance, const SPM::V3d& position)
{
    // The replies come in the order of the lookup: location, then instance service, then position.
    Handler().HandleLocationGetResponse(7, zone, instance);
    Handler().HandleInstanceServiceIdResponse("zone-service-1");
    Handler().HandleAvatarPositionResponse(position, SPM::V3d(0, 90, 0));
}

int TeleportTest::CallCount(const std::string& name) const
{
    int count = 0;
    for (const RecordedLuaCall& call : calls)
        count += call.name == name ? 1 : 0;
    return count;
}

const RecordedLuaCall* TeleportTest::FindCall(const std::string& name) const
{
    // Returns the first match. The pointer leads into calls and is valid only until another call
    // is recorded.
    for (const RecordedLuaCall& call : calls)
        if (call.name == name)
            return &call;
    return nullptr;
}

} // namespace OFWTEST
