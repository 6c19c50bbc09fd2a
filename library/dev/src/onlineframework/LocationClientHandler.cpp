/*
 * Carries a teleport to another avatar from the location answer to the arrival, one answer at a
 * time. HandleLocationGetResponse either has Lua ask the player for confirmation or starts the
 * direct path: zone check, request for the instance's service id, request for the position, then a
 * move or a level change. The steps share members, because each answer brings only its own piece.
 * The active flag guards the chain: a service id or position that arrives after a reset is logged
 * and dropped. ResetTeleport ends a failed attempt, so that the next one is not refused.
 */
#include "library/dev/src/onlineframework/LocationClientHandler.h"

#include <libintl.h>

#include <sstream>

#include <boost/regex.hpp>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/GameEngine.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/onlineframework/LuaCallback.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/onlineframework/Translation.h"
#include "library/dev/src/phy/Element.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"
#include "library/dev/src/sys/OptionToStdMapReader.h"
#include "library/dev/src/zonemanagement/Avatar.h"

namespace OnlineFramework {

namespace {

const char* const kLocationSource = "LocationClientHandler";
// Shared by the steps that find active already cleared, for instance by an error or a timeout.
const char* const kNoTeleport = "no teleport in process (teleport canceled ?)";

// The lazy groups take the shortest parts, so the city is the part right after Decor_:
// Decor_Abcd_Old_Out_01 splits into Abcd, Old and _Out_01.
const boost::regex& LazyZonePattern()
{
    // Compiled once, at the first use. Like the greedy pattern it needs an underscore after the
    // type, so Decor_Abcd_Out alone does not match.
    static const boost::regex pattern("(Decor_)(\\w+?)_(\\w+?)(_.*)", boost::regex::perl);
    return pattern;
}

// The greedy groups push the split to the right, so in a name of word characters the type is the
// part before the last underscore: Decor_Abcd_Old_Out_01 gives Abcd_Old, Out and _01. The lazy
// pattern finds the type Old in the same name, so the two cannot be exchanged.
const boost::regex& GreedyZonePattern()
{
    static const boost::regex pattern("(Decor_)(\\w+)_(\\w+)(_.*)", boost::regex::perl);
    return pattern;
}

// A name too tangled for the matcher counts as malformed.
bool MatchWhole(const std::string& text, boost::smatch& match, const boost::regex& pattern)
{
    // Boost throws a runtime_error when a match takes too much backtracking. The results keep
    // iterators into text, so text has to outlive match.
    try {
        return boost::regex_match(text, match, pattern);
    } catch (const std::runtime_error&) {
        return false;
    }
}

// Made for log lines: the stream's default precision keeps six significant digits, so 1234.5678 is
// written as 1234.57.
std::string JoinV3d(const SPM::V3d& v, const char* separator)
{
    std::ostringstream out;
    out << v.x << separator << v.y << separator << v.z;
    return out.str();
}

// Fills a map from one section of a configuration file. A failure is logged and leaves the map
// empty; nothing is returned, so callers cannot tell a failed reading from an empty section.
template <class Key>
void ReadSectionInto(const char* file, const char* section, bool missingSectionIsError, std::map<Key, std::string>& out)
{
    // A reading replaces the previous one.
    out.clear();
    SYS_Option options;
    // Declared outside the block, because the skipping has to end with the load while the result
    // is still needed after it.
    bool loaded = false;
    {
        // A key without a value adds nothing, as in the hub's reading of the same files.
        const SYS::ValuelessKeysSkipped skipped;
        loaded = options.Load(file);
    }
    if (!loaded) {
        // A file there but refused has had its line named already.
        if (SYS::MultiFileSystem::Instance().Exists(file))
            SYS_LOG_ERROR(GetLogger(), kLocationSource, "Unable to read configuration file %s", file);
        else
            SYS_LOG_ERROR(GetLogger(), kLocationSource, "Unable to find configuration file %s", file);
        return;
    }
    if (!options.SetSection(section)) {
        // Only the log level depends on the flag: the short names are expected to be there, while
        // a file without restricted zones is just noted.
        if (missingSectionIsError)
            SYS_LOG_ERROR(GetLogger(), kLocationSource, "Unable to find section %s in cfg file %s", section, file);
        else
            SYS_LOG_INFO(GetLogger(), kLocationSource, "Unable to find section %s in cfg file %s", section, file);
        return;
    }
    SYS_OptionToStdMapReader<Key, std::string>::Read(options, out);
}

} // namespace

// Only the client's address is kept, so the client has to outlive the handler. Both maps are
// filled here, before the first answer can need them.
LocationClientHandler::LocationClientHandler(LocationService::EndClient::Client& client) : client(&client)
{
    InitializeCityShortnameMap();
    InitializeRestrictedAreaMap();
}

LocationClientHandler::~LocationClientHandler() = default;

// Looked up again at each step, so no step works with an avatar remembered from an earlier answer.
// Null without a hub.
ZoneManagement::Avatar* LocationClientHandler::LocalAvatar() const
{
    OnlineClient* const hub = OnlineClient::PeekInstance();
    return hub ? hub->GetZoneClient().GetAvatar() : nullptr;
}

// A finder, once set, replaces the engine lookup completely, even when it returns null. Otherwise
// a missing engine, or one that is not an LSD::GameEngine, makes the cast give null, and null is
// passed on to the caller.
LSD::Element* LocationClientHandler::PlayerAgent() const
{
    if (playerAgentFinder)
        return playerAgentFinder();
    auto* const engine = dynamic_cast<LSD::GameEngine*>(GAF::GameEngine::GetCurrent());
    LSD::LevelEngine* const levelEngine = engine ? engine->GetLevelEngine() : nullptr;
    return levelEngine ? levelEngine->GetPlayerAgent() : nullptr;
}

LuaPlus::LuaState* LocationClientHandler::ScriptState() const
{
    OnlineClient* const hub = OnlineClient::PeekInstance();
    return hub ? hub->GetScriptState() : nullptr;
}

// Empty without a hub; ChangeAvatarZone takes an empty name as a failure.
std::string LocationClientHandler::ZoneName(std::uint16_t zoneId) const
{
    OnlineClient* const hub = OnlineClient::PeekInstance();
    return hub ? hub->GetZoneName(zoneId) : std::string();
}

void LocationClientHandler::PopApology()
{
    const std::string message = FormatWithName(
        "We apologize but you cannot be teleported near %s for the moment. Please try again later.", targetAvatarName);
    CallLuaPath(ScriptState(), {"Meridel"}, OFW_LUA_SITE("Meridel", "PopErrorMessage", nullptr), message);
}

void LocationClientHandler::HandleLocationGetResponse(unsigned int avatarId, std::uint16_t zone,
                                                      std::uint64_t instanceId)
{
    if (!LocalAvatar()) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource,
                      "LocationClientHandler::HandleLocationGetResponse - Avatar not set on LocationClientHandler");
        // Keeping the pending flag would refuse every later teleport.
        ResetTeleport();
        return;
    }
    // The second answer is dropped without a reset, because a reset would cancel the teleport that
    // is already running.
    if (active) {
        SYS_LOG_INFO(GetLogger(), kLocationSource, "A teleportat is already in process... user click a lot");
        return;
    }
    // Set before the branches, since the later steps refuse to work while active is false.
    active = true;
    askedAvatarId = avatarId;
    if (animHandler)
        animHandler->OnTeleportStart();
    // Only the direct path moves the avatar; the other one shows the target to the player and ends
    // there.
    if (direct)
        TeleportAvatar(avatarId, zone, instanceId);
    else
        ReturnZoneAndInstanceToLua(avatarId, zone, instanceId);
}

// Nothing stays active while the player decides, so a confirmed teleport has to come back through
// HandleLocationGetResponse, which sets active again. The reset also runs when the zone is
// refused.
void LocationClientHandler::ReturnZoneAndInstanceToLua(std::uint32_t avatarId, std::uint16_t zoneId,
                                                       std::uint64_t)
{
    if (CheckTeleportTargetZone(zoneId)) {
        const std::string name = ZoneName(zoneId);
        SYS_LOG_DEBUG(GetLogger(), kLocationSource, "Zone : zoneId %u - %s", static_cast<unsigned int>(zoneId),
                      name.c_str());
        CallLuaPath(ScriptState(), {"BrowserHelpers"},
                    OFW_LUA_SITE("BrowserHelpers", "AsksTeleportConfirmation", nullptr),
                    static_cast<double>(avatarId), targetAvatarName, name);
    }
    ResetTeleport();
}

// Both paths ask here first. A refusal has already been shown to the player when this returns
// false, so the callers only have to reset. Zone 0 stands for no zone and gets the apology; a
// restricted zone gets a message with its area name.
bool LocationClientHandler::CheckTeleportTargetZone(std::uint16_t zoneId)
{
    if (zoneId == 0) {
        SYS_LOG_INFO(GetLogger(), kLocationSource, "[teleport] zone null");
        PopApology();
        return false;
    }
    const std::string area = GetRestrictedAreaName(zoneId);
    if (area.empty())
        return true;
    SYS_LOG_ERROR(GetLogger(), kLocationSource, "[teleport] Restricted Area '%s", area.c_str());
    CallLuaPath(ScriptState(), {"ZoneAccess"}, OFW_LUA_SITE("ZoneAccess", "PopTeleportRestrictionMessage", nullptr),
                area);
    return false;
}

// Records both ends of the trip and asks for the service id of the target instance; the move
// itself waits for two more answers.
void LocationClientHandler::TeleportAvatar(std::uint32_t, std::uint16_t zoneId, std::uint64_t instanceId)
{
    if (!CheckTeleportTargetZone(zoneId)) {
        ResetTeleport();
        return;
    }
    ZoneManagement::Avatar* const avatar = LocalAvatar();
    LSD::Element* const agent = PlayerAgent();
    if (!avatar || !agent) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "No player agent, aborting teleportation");
        ResetTeleport();
        return;
    }
    departureZoneId = avatar->GetZoneId();
    departureInstanceId = avatar->GetInstanceId();
    // A physics element gives its position and angle. For another kind of agent only the world
    // position is taken, and departureOrientation keeps the value it had.
    if (auto* const physic = dynamic_cast<LSD::PhysicElement*>(agent)) {
        departurePosition = physic->GetPhysicPos();
        departureOrientation = physic->GetPhysicAngle();
    } else {
        departurePosition = agent->GetWorldPosition();
    }
    // Kept as members, because the next answers bring a service id and then a position, but
    // neither the zone nor the instance.
    targetZoneId = zoneId;
    targetInstanceId = instanceId;
    SYS_LOG_DEBUG(GetLogger(), kLocationSource,
                  "Client::HandleLocGetResponse : AvatarId %u FROM zone %u instance %llu TO zone %u instance %llu",
                  avatar->GetAvatarId(), static_cast<unsigned int>(departureZoneId),
                  static_cast<unsigned long long>(departureInstanceId), static_cast<unsigned int>(targetZoneId),
                  static_cast<unsigned long long>(targetInstanceId));
    client->GetInstanceServiceId(zoneId, instanceId);
}

void LocationClientHandler::HandleInstanceServiceIdResponse(const std::string& serviceId)
{
    // A reset may have come while the request was under way; going on would work with cleared
    // targets, zone 0 among them.
    if (!active) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "%s", kNoTeleport);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "HandleInstanceServiceIdResponde : serviceid == %s",
                  serviceId.c_str());
    // The service id is only a key for the next request; an empty one leaves nobody to ask for the
    // position, so the teleport ends.
    if (!serviceId.empty()) {
        client->GetAvatarPositionFromServiceId(serviceId);
        return;
    }
    SYS_LOG_ERROR(GetLogger(), kLocationSource, "serviceId returned is empty, aborting teleportation");
    ResetTeleport();
}

void LocationClientHandler::HandleAvatarPositionResponse(const SPM::V3d& position, const SPM::V3d& orientation)
{
    if (!active) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "%s", kNoTeleport);
        return;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "HandleAvatarPositionResponse :  position of %u is %s - angle : %s",
                  askedAvatarId, JoinV3d(position, ", ").c_str(), JoinV3d(orientation, ", ").c_str());
    // The exact origin counts as no position. The comparison has no tolerance, so 0, 0, 0.5 is
    // accepted.
    if (position.x == 0.0f && position.y == 0.0f && position.z == 0.0f) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "Position returned by Instance is wrong, aborting teleportation");
        ResetTeleport();
        return;
    }
    // Must come before ChangeAvatarZone, because ChangeAvatarPosition reads these members and not
    // its arguments.
    targetPosition = position;
    targetOrientation = orientation;
    // On success nothing is reset here: the path within one zone has done it in
    // ChangeAvatarInstance, while the path through DoLoadLevel leaves active and the targets set.
    if (!ChangeAvatarZone(targetZoneId, position, orientation))
        ResetTeleport();
}

// Chooses between a move inside the current zone and a change of zone. False means that the
// teleport cannot go on, and HandleAvatarPositionResponse then resets it.
bool LocationClientHandler::ChangeAvatarZone(std::uint16_t zoneId, const SPM::V3d& position,
                                             const SPM::V3d& orientation)
{
    if (!active) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "%s", kNoTeleport);
        return false;
    }
    ZoneManagement::Avatar* const avatar = LocalAvatar();
    if (!avatar) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "No player agent, aborting teleportation");
        return false;
    }
    if (avatar->GetZoneId() == zoneId) {
        SYS_LOG_DEBUG(GetLogger(), kLocationSource,
                      "current zone == target Zone -> no need to changeZone() - Only setPhysicPos and ChangeInstance");
        // The position has to come first: ChangeAvatarInstance ends with a reset, which would
        // clear both active and targetPosition.
        if (ChangeAvatarPosition(position, orientation)) {
            ChangeAvatarInstance();
            return true;
        }
        // The caller resets once more on false; the second time changes nothing, since the reset
        // only assigns fixed values.
        ResetTeleport();
        return false;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "current zone != target Zone -> changeZone()");
    // Both names are needed below, for the city comparison and for the choice of level, so the
    // teleport stops here if one is missing.
    const std::string targetName = ZoneName(zoneId);
    if (targetName.empty()) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "Problem with targetZone");
        return false;
    }
    const std::string departureName = ZoneName(avatar->GetZoneId());
    if (departureName.empty()) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "Problem with avatar's zone");
        return false;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "Actual avatar zone %u is %s, targetZoneId %u is %s",
                  static_cast<unsigned int>(avatar->GetZoneId()), departureName.c_str(),
                  static_cast<unsigned int>(zoneId), targetName.c_str());
    LuaPlus::LuaState* const state = ScriptState();
    // Another city is refused unless summon is set. Decor_Abcd_Out_01 to Decor_Efgh_Out_01 ends
    // here when Abcd and Efgh are mapped to different cities.
    if (IsInOtherCity(departureName, targetName) && !summon) {
        const std::string message = gettext("You cannot be teleported in another city");
        // The general error popup is the fallback when the call into ZoneAccess returns false.
        if (!CallLuaPath(state, {"ZoneAccess"},
                         OFW_LUA_SITE("ZoneAccess", "PopTeleportCityRestrictionMessage", nullptr), message))
            CallLuaPath(state, {"Meridel"}, OFW_LUA_SITE("Meridel", "PopErrorMessage", nullptr), message);
        return false;
    }
    const bool result = DoLoadLevel(targetName, departureName, zoneId, position, orientation);
    // Reported only after DoLoadLevel has accepted the change. The state is tested as well,
    // because the two vector tables are created on it.
    if (result && state)
        CallLuaPath(state, {"Meridel", "BusinessLog"},
                    OFW_LUA_SITE("Meridel.BusinessLog", "SendTeleportMessage", nullptr), targetAvatarName,
                    static_cast<double>(targetAvatarId), departureName, targetName, static_cast<double>(zoneId),
                    LUA::CreateVectorTable(state, position), LUA::CreateVectorTable(state, orientation));
    return result;
}

// Decides by the names whether a level has to be loaded. From Decor_Abcd_Out_01 to
// Decor_Abcd_Out_02 the avatar is only moved; to Decor_Abcd_Shop_01 a level is loaded, because the
// target type is not Out.
bool LocationClientHandler::DoLoadLevel(const std::string& targetName, const std::string& departureName,
                                        std::uint16_t, const SPM::V3d& position, const SPM::V3d& orientation)
{
    // The caller has compared zone ids, this compares names: two ids with the same name count as
    // one level.
    if (targetName == departureName) {
        SYS_LOG_DEBUG(GetLogger(), kLocationSource, "Moving avatar inside the level, just set avatar position");
        return ChangeAvatarPosition(position, orientation);
    }
    const bool targetOut = LevelNameContainsOut(targetName);
    // Only a trip from outside to outside within one city gets past this test without a level
    // change.
    if (IsInOtherCity(departureName, targetName) || !LevelNameContainsOut(departureName) || !targetOut) {
        // Given to Lua before ChangeLevel is called, because that call gets the level path and
        // "Spawn" but no coordinates.
        if (LuaPlus::LuaState* const state = ScriptState())
            CallLuaFunction(state->GetGlobal("SetTeleportPosition"),
                            OFW_LUA_SITE("", "SetTeleportPosition", nullptr), LUA::CreateVectorTable(state, position),
                            LUA::CreateVectorTable(state, orientation));
        if (targetOut) {
            SYS_LOG_DEBUG(GetLogger(), kLocationSource,
                          "Moving avatar to the outside, loading city from target name[%s]", targetName.c_str());
            LoadCityFromZoneNameInLua(targetName);
        } else {
            SYS_LOG_DEBUG(GetLogger(), kLocationSource,
                          "Moving avatar to the inside, loading level from target name[%s]", targetName.c_str());
            ChangeLevelFromZoneNameInLua(targetName);
        }
        // True says that the level change was handed over; the outcome of the script call is not
        // examined.
        return true;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "Moving avatar inside the same city, just set avatar position");
    return ChangeAvatarPosition(position, orientation);
}

// An outside target loads the city's own level, so the last part of the zone name plays no role:
// Decor_Abcd_Out_01 and Decor_Abcd_Out_02 lead to the same path.
void LocationClientHandler::LoadCityFromZoneNameInLua(const std::string& zoneName)
{
    LuaPlus::LuaState* const state = ScriptState();
    if (!state)
        return;
    const LuaPlus::LuaObject function = state->GetGlobal("ChangeLevel");
    if (!function.IsFunction())
        return;
    const std::string level = GetLuaCityNameFromZoneName(zoneName);
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "ChangeLevel to %s", level.c_str());
    CallLuaFunction(function, OFW_LUA_SITE("", "ChangeLevel", nullptr), level, std::string("Spawn"), true);
}

// Makes the same ChangeLevel call as for a city, but the path ends in the full zone name, so each
// inside zone has a level of its own.
void LocationClientHandler::ChangeLevelFromZoneNameInLua(const std::string& zoneName)
{
    LuaPlus::LuaState* const state = ScriptState();
    if (!state)
        return;
    const LuaPlus::LuaObject function = state->GetGlobal("ChangeLevel");
    if (!function.IsFunction())
        return;
    const std::string level = GetLuaLevelNameFromZoneName(zoneName);
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "ChangeLevel to %s", level.c_str());
    CallLuaFunction(function, OFW_LUA_SITE("", "ChangeLevel", nullptr), level, std::string("Spawn"), true);
}

// The parameters are ignored: the move goes to targetPosition and targetOrientation, which have to
// be set beforehand. Returns false without moving anything when no teleport is active or when the
// avatar or the agent is missing.
bool LocationClientHandler::ChangeAvatarPosition(const SPM::V3d&, const SPM::V3d&)
{
    if (!active) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "%s", kNoTeleport);
        return false;
    }
    ZoneManagement::Avatar* const avatar = LocalAvatar();
    LSD::Element* const agent = PlayerAgent();
    if (!avatar || !agent) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "No player agent, aborting teleportation");
        return false;
    }
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "SetPhysicPos - From : %s To : %s",
                  JoinV3d(departurePosition, " ").c_str(), JoinV3d(targetPosition, " ").c_str());
    if (auto* const physic = dynamic_cast<LSD::PhysicElement*>(agent)) {
        // An element without a body is moved through SetPos and SetAngle alone.
        if (PHY::Element* const body = physic->GetBody()) {
            // Starting from the body's present matrix, the first SetMatrix changes only the
            // position; the target rotation follows with the second.
            SPM::Mtx4x3 matrix = body->GetMatrix();
            matrix.pos = targetPosition;
            body->SetMatrix(matrix);
            matrix.SetFromEulerAngles(targetOrientation.x, targetOrientation.y, targetOrientation.z);
            body->SetMatrix(matrix);
        }
    }
    agent->SetPos(targetPosition);
    agent->SetAngle(targetOrientation);
    // The zone's avatar gets the same target as the agent, so the two do not drift apart.
    avatar->Move(targetPosition, targetOrientation, 0, true);
    return true;
}

// Closing step of a teleport. An avatar that is already in the target instance is not sent there
// again, but the state is cleared either way.
bool LocationClientHandler::ChangeAvatarInstance()
{
    if (!active) {
        SYS_LOG_DEBUG(GetLogger(), kLocationSource, "_handlerIsActive is false, no need to changeInstance");
        return false;
    }
    ZoneManagement::Avatar* const avatar = LocalAvatar();
    // Has to be read before ResetTeleport below, which sets targetInstanceId to 0.
    if (avatar && avatar->GetInstanceId() != targetInstanceId) {
        SYS_LOG_DEBUG(GetLogger(), kLocationSource, "ChangeInstance -> instanceId == %llu",
                      static_cast<unsigned long long>(targetInstanceId));
        avatar->ChangeInstance(targetInstanceId);
    }
    ResetTeleport();
    return true;
}

// The reset keeps targetAvatarName, so the apology after it can still name the avatar.
void LocationClientHandler::RequestError(unsigned int, unsigned int)
{
    ResetTeleport();
    PopApology();
}

// Ends the teleport without a word to the player, unlike an error.
void LocationClientHandler::RequestTimeout(unsigned int)
{
    ResetTeleport();
}

// Clears the flags and both ends of the trip. The target avatar's name and id, askedAvatarId and
// summon are not touched and keep their values until they are set again.
void LocationClientHandler::ResetTeleport()
{
    active = false;
    direct = false;
    pending = false;
    targetZoneId = 0;
    departureZoneId = 0;
    targetInstanceId = 0;
    departureInstanceId = 0;
    targetPosition = SPM::V3d();
    targetOrientation = SPM::V3d();
    departurePosition = SPM::V3d();
    departureOrientation = SPM::V3d();
}

// A null agent is refused, and the one set before stays.
void LocationClientHandler::SetTeleportingAgent(LSD::Agent* agent)
{
    if (!agent) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "LocationClientHandler can't set a NULL agent");
        return;
    }
    teleportingAgent = agent;
}

void LocationClientHandler::InitializeCityShortnameMap()
{
    ReadSectionInto("CityShortNameMap.cfg", "World", true, cityShortNames);
}

// Without this file or section the map stays empty, and no zone counts as restricted.
void LocationClientHandler::InitializeRestrictedAreaMap()
{
    ReadSectionInto("CityZone.cfg", "RestrictedZones", false, restrictedZones);
}

// A short name mapped to an empty text is treated like one that is missing: both are logged and
// give "".
std::string LocationClientHandler::GetCityNameFromShortName(const std::string& shortName) const
{
    const auto found = cityShortNames.find(shortName);
    if (found == cityShortNames.end() || found->second.empty()) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, " shortName %s is not in the map !!", shortName.c_str());
        return std::string();
    }
    return found->second;
}

// Finds the city's short name and the type of a zone. On false the two outputs are left as they
// were.
bool LocationClientHandler::SplitLazy(const std::string& zoneName, std::string& shortName,
                                      std::string& levelType) const
{
    boost::smatch match;
    if (!MatchWhole(zoneName, match, LazyZonePattern())) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "levelName %s seems wrong", zoneName.c_str());
        return false;
    }
    shortName = match[2].str();
    // The short-name map is searched with four characters, so a longer part is cut: Abcdef becomes
    // Abcd.
    shortName.resize(4);
    levelType = match[3].str();
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "shortCountry = %s", shortName.c_str());
    return true;
}

// With Abcd mapped to Abcdia, Decor_Abcd_Out_01 gives Decor/Abcdia/Abcdia. A malformed name gives
// "".
std::string LocationClientHandler::GetLuaCityNameFromZoneName(const std::string& zoneName) const
{
    std::string shortName;
    std::string levelType;
    if (!SplitLazy(zoneName, shortName, levelType))
        return std::string();
    const std::string city = GetCityNameFromShortName(shortName);
    return "Decor/" + city + "/" + city;
}

// With Abcd mapped to Abcdia, Decor_Abcd_Shop_01 gives Decor/Abcdia/Decor_Abcd_Shop_01. A
// malformed name gives "".
std::string LocationClientHandler::GetLuaLevelNameFromZoneName(const std::string& zoneName) const
{
    std::string shortName;
    std::string levelType;
    if (!SplitLazy(zoneName, shortName, levelType))
        return std::string();
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "lvlType = %s", levelType.c_str());
    const std::string city = GetCityNameFromShortName(shortName);
    return "Decor/" + city + "/" + zoneName;
}

// True only if the greedy split finds exactly Out as the type. Decor_Abcd_Out_01 qualifies;
// Decor_Abcd_Out_01_02 does not, because its type is 01. A malformed name counts as inside, so it
// leads to a level change.
bool LocationClientHandler::LevelNameContainsOut(const std::string& zoneName) const
{
    boost::smatch match;
    if (!MatchWhole(zoneName, match, GreedyZonePattern())) {
        SYS_LOG_ERROR(GetLogger(), kLocationSource, "levelName %s seems wrong", zoneName.c_str());
        return false;
    }
    const std::string levelType = match[3].str();
    SYS_LOG_DEBUG(GetLogger(), kLocationSource, "lvlType = %s", levelType.c_str());
    return levelType == "Out";
}

// The empty string stands for an unrestricted zone, and CheckTeleportTargetZone tests for just
// that.
std::string LocationClientHandler::GetRestrictedAreaName(std::uint16_t zoneId) const
{
    const auto found = restrictedZones.find(zoneId);
    return found == restrictedZones.end() ? std::string() : found->second;
}

// Compares the city paths and not the short names, so two short names mapped to the same city
// count as one city. The type and the rest of the zone names have no influence.
bool LocationClientHandler::IsInOtherCity(const std::string& first, const std::string& second) const
{
    return GetLuaCityNameFromZoneName(first) != GetLuaCityNameFromZoneName(second);
}

} // namespace OnlineFramework
