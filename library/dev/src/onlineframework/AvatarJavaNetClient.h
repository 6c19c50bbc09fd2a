#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "javanet/AvatarService.h"
#include "library/dev/src/onlineframework/BackEndClient.h"

struct lua_State;

namespace OnlineFramework {

// The hub's zone map both ways (OnlineClient::GetZoneId, GetZoneName).
using ZoneIdOfName = std::function<std::uint32_t(const std::string& name)>;
using ZoneNameOfId = std::function<std::string(std::uint32_t id)>;

// The back-end avatar service's answers go to functions of "AvatarJavaNet";
// nothing before the table is registered or after its release.
class AvatarJavaNetClientHandler : public JavaNET::AvatarService::AvatarServiceResponseHandler, public TableCallbacks
{
public:
    void GetAvatarPosition(unsigned int correlator, const JavaNET::AvatarService::AvatarPosition& result) override;
    void SetAvatarPosition(unsigned int correlator) override;
    void UpdateNationality(unsigned int correlator, const JavaNET::AvatarService::Amount& result) override;
    void UpdateNationalityVisibility(unsigned int correlator) override;
    void GetNationalityDelayLeft(unsigned int correlator, const std::int32_t& result) override;
    void GetUpdateNationalityPrize(unsigned int correlator, const JavaNET::AvatarService::Amount& result) override;
    void SetAvatarDefaultArea(unsigned int correlator) override;
    void HandleError(unsigned int correlator, int errorType, int errorCode, const std::string& details) override;
    void HandleTimeout(unsigned int correlator) override;

    void SetZoneNameOfId(ZoneNameOfId lookUp) { zoneNameOf = std::move(lookUp); }
    // The level text of a stored position back to a zone name; "" when it is
    // not a number or no zone has that id.
    std::string LevelName(const std::string& level) const;

private:
    ZoneNameOfId zoneNameOf;
};

using AvatarJavaNetClientHandlerContainer = BackEndClientHandlerContainer<AvatarJavaNetClientHandler>;

// "AvatarJavaNet" in "Client": the avatar's last position, its nationality
// and its default area.
class AvatarJavaNetClient
    : public BackEndClient<JavaNET::AvatarService::AvatarService, JavaNET::AvatarService::AvatarServiceResponseHandler,
                           AvatarJavaNetClientHandler>
{
public:
    explicit AvatarJavaNetClient(const char* tableName = "AvatarJavaNet") : BackEndClient(tableName) {}

    void RegisterLua(LuaPlus::LuaObject& parent);
    void SetZoneLookUps(ZoneIdOfName idOf, ZoneNameOfId nameOf);
    // The zone id of a level name as decimal text, "0" when unknown.
    std::string LevelText(const std::string& levelName) const;

    int GetAvatarPositionLUA(lua_State* L);
    int SetAvatarPositionLUA(lua_State* L);

private:
    ZoneIdOfName zoneIdOf;
};

} // namespace OnlineFramework
