/*
 * Carries avatar requests from Lua scripts to the back-end avatar service and brings the answers
 * back as calls to functions of the client's own script table. The client half reads script
 * arguments and calls the service proxy; the handler half turns a reply, error or time-out into a
 * callback whose first argument is the correlator. Levels cross the wire as zone ids in decimal
 * text, so both halves need the look-ups given to SetZoneLookUps. RegisterLua has to run before
 * answers can reach a script, because its last step gives the handler the table.
 */
#include "library/dev/src/onlineframework/AvatarJavaNetClient.h"

#include <cerrno>
#include <cstdlib>

#include <lua.hpp>

#include "platform/luaplus/LuaDispatch.h"
#include "platform/luaplus/LuaState.h"

namespace OnlineFramework {

// The position goes to the script as one table with named fields, with the stored zone id already
// turned back into a zone name.
void AvatarJavaNetClientHandler::GetAvatarPosition(unsigned int correlator,
                                                   const JavaNET::AvatarService::AvatarPosition& result)
{
    LuaPlus::LuaState* const state = GetCallbackTable().GetState();
    // Without a registered table there is no state to build the position in, so the answer is
    // dropped.
    if (!state)
        return;
    LuaPlus::LuaObject position;
    position.AssignNewTable(state);
    position.SetNumber("posX", result.posX);
    position.SetNumber("posY", result.posY);
    position.SetNumber("posZ", result.posZ);
    position.SetNumber("angleX", result.angleX);
    position.SetNumber("angleY", result.angleY);
    position.SetNumber("angleZ", result.angleZ);
    // The local string keeps the characters alive while SetString reads them through the pointer.
    const std::string level = LevelName(result.lastLevel);
    position.SetString("lastLevelName", level.c_str(), static_cast<int>(level.size()));
    CallBack(OFW_LUA_SITE("", "getLastAvatarPosCallback", "GetLastAvatarPosistionCallback:"), correlator, position);
}

void AvatarJavaNetClientHandler::SetAvatarPosition(unsigned int correlator)
{
    // The place is left empty because CallBack overwrites it with the adopted table's place,
    // "Client." plus the table name.
    CallBack(OFW_LUA_SITE("", "setLastAvatarPosCallback", "SetLastAvatarPosistionCallback:"), correlator);
}

// The amount in the reply is not passed on: the script gets the correlator alone.
void AvatarJavaNetClientHandler::UpdateNationality(unsigned int correlator, const JavaNET::AvatarService::Amount&)
{
    CallBack(OFW_LUA_SITE("", "updateNationalityCallback", "UpdateNationalityCallback:"), correlator);
}

void AvatarJavaNetClientHandler::UpdateNationalityVisibility(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "updateNationalityVisibilityCallback", "UpdateNationalityVisibilityCallback:"),
             correlator);
}

void AvatarJavaNetClientHandler::GetNationalityDelayLeft(unsigned int correlator, const std::int32_t& result)
{
    CallBack(OFW_LUA_SITE("", "getNationalityDelayLeftCallback", "GetNationalityDelayLeftCallback:"), correlator,
             result);
}

void AvatarJavaNetClientHandler::GetUpdateNationalityPrize(unsigned int correlator,
                                                           const JavaNET::AvatarService::Amount& result)
{
    CallBack(OFW_LUA_SITE("", "getUpdateNationalityPrizeCallback", "GetUpdateNationalityPrizeCallback:"), correlator,
             static_cast<std::uint32_t>(result.gold), static_cast<std::uint32_t>(result.credit));
}

void AvatarJavaNetClientHandler::SetAvatarDefaultArea(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "setAvatarDefaultAreaCallback", "SetAvatarDefaultAreaCallback:"), correlator);
}

// Failed requests of every kind share this one script function, so the correlator is what tells
// the script which request failed.
void AvatarJavaNetClientHandler::HandleError(unsigned int correlator, int errorType, int errorCode,
                                             const std::string& details)
{
    CallBack(OFW_LUA_SITE("", "avatarError", "AvatarJavaNetError:"), correlator, errorType, errorCode, details);
}

void AvatarJavaNetClientHandler::HandleTimeout(unsigned int correlator)
{
    CallBack(OFW_LUA_SITE("", "avatarTimeout", "AvatarJavaNetTimeout:"), correlator);
}

std::string AvatarJavaNetClientHandler::LevelName(const std::string& level) const
{
    // The digits-only test comes first because strtoull would also accept leading blanks and a
    // sign, so "-1" or "12a" ends here with an empty name.
    if (level.empty() || !zoneNameOf || level.find_first_not_of("0123456789") != std::string::npos)
        return std::string();
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good id.
    errno = 0;
    const unsigned long long id = std::strtoull(level.c_str(), nullptr, 10);
    // Zone ids have 32 bits: "4294967295" is looked up, while "4294967296" gives an empty name
    // instead of being cut to zone 0.
    if (errno == ERANGE || id > 0xFFFFFFFFull)
        return std::string();
    return zoneNameOf(static_cast<std::uint32_t>(id));
}

// The look-ups are split by direction: name to id stays here for outgoing positions, id to name
// moves to the handler for incoming ones.
void AvatarJavaNetClient::SetZoneLookUps(ZoneIdOfName idOf, ZoneNameOfId nameOf)
{
    zoneIdOf = std::move(idOf);
    GetHandler().SetZoneNameOfId(std::move(nameOf));
}

// Counterpart of the handler's LevelName: a zone with id 42 is sent as "42", which LevelName looks
// up as 42 again.
std::string AvatarJavaNetClient::LevelText(const std::string& levelName) const
{
    return std::to_string(zoneIdOf ? zoneIdOf(levelName) : 0u);
}

int AvatarJavaNetClient::GetAvatarPositionLUA(lua_State* L)
{
    // The id is read at index 2, since a colon call from Lua puts the table at index 1.
    const int avatarId = LuaPlus::CheckInt(L, 2);
    lua_pushnumber(L, GetAvatarPosition(avatarId));
    return 1;
}

// Whole numbers, stored as reals; the level as its zone id.
int AvatarJavaNetClient::SetAvatarPositionLUA(lua_State* L)
{
    JavaNET::AvatarService::AvatarPosition position;
    position.avatarId = LuaPlus::CheckInt(L, 2);
    // This order is the script's argument order, angles before coordinates: i = 0 reads argument 3
    // into angleX and i = 5 reads argument 8 into posZ, which leaves argument 9 for the level
    // name.
    double* const fields[] = {&position.angleX, &position.angleY, &position.angleZ,
                              &position.posX,   &position.posY,   &position.posZ};
    for (int i = 0; i < 6; ++i)
        *fields[i] = LuaPlus::CheckInt(L, 3 + i);
    position.lastLevel = LevelText(LuaPlus::CheckString(L, 9));
    lua_pushnumber(L, SetAvatarPosition(position));
    return 1;
}

namespace {

// The typed functions take the client by reference and the id as unsigned; the cast hands the
// service the same 32 bits, so 4294967295 arrives as -1.
unsigned int UpdateNationalityTyped(AvatarJavaNetClient& client, std::uint32_t avatarId, std::string nationality)
{
    return client.UpdateNationality(static_cast<std::int32_t>(avatarId), nationality);
}

unsigned int UpdateNationalityVisibilityTyped(AvatarJavaNetClient& client, std::uint32_t avatarId, bool visible)
{
    return client.UpdateNationalityVisibility(static_cast<std::int32_t>(avatarId), visible);
}

unsigned int GetNationalityDelayLeftTyped(AvatarJavaNetClient& client, std::uint32_t avatarId)
{
    return client.GetNationalityDelayLeft(static_cast<std::int32_t>(avatarId));
}

unsigned int GetUpdateNationalityPrizeTyped(AvatarJavaNetClient& client)
{
    return client.GetUpdateNationalityPrize();
}

unsigned int SetAvatarDefaultAreaTyped(AvatarJavaNetClient& client, std::uint32_t avatarId, std::string area)
{
    return client.SetAvatarDefaultArea(static_cast<std::int32_t>(avatarId), area);
}

} // namespace

// Hides the base class's RegisterLua, which would make the table without these functions. The
// functions and the callbacks share this table, so a callback must not take the name of a request.
void AvatarJavaNetClient::RegisterLua(LuaPlus::LuaObject& parent)
{
    LuaPlus::LuaObject table = RegisterClientTable(parent, GetTableName(), this);
    table.RegisterObjectFunctor("GetAvatarPosition", &AvatarJavaNetClient::GetAvatarPositionLUA);
    table.RegisterObjectFunctor("SetAvatarPosition", &AvatarJavaNetClient::SetAvatarPositionLUA);
    table.RegisterObjectDirect("UpdateNationality", this, &UpdateNationalityTyped);
    table.RegisterObjectDirect("UpdateNationalityVisibility", this, &UpdateNationalityVisibilityTyped);
    table.RegisterObjectDirect("GetNationalityDelayLeft", this, &GetNationalityDelayLeftTyped);
    table.RegisterObjectDirect("GetUpdateNationalityPrize", this, &GetUpdateNationalityPrizeTyped);
    table.RegisterObjectDirect("SetAvatarDefaultArea", this, &SetAvatarDefaultAreaTyped);
    // From here on the handler finds its callbacks in this table.
    AdoptTable(table);
}

} // namespace OnlineFramework
