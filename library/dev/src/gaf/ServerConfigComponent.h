#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"

class SYS_Option;

namespace GAF {

// The server addresses of the [Server] section. An empty key may be built
// from `Domain` and the key's "Format" companion (BaseUrl from BaseUrlFormat).
class ServerConfigComponent : public InitializableComponent
{
public:
    const char* GetName() const override { return "ServerConfig"; }
    // Always true.
    bool Initialize(GameInitializer& initializer) override;

    // The download address format applied to the domain, then the game name.
    std::string GetDownloadUrl(const std::string& gameName) const;

    const std::string& GetDomain() const { return domain; }
    const std::string& GetServerName() const { return name; }
    const std::string& GetTimeServerName() const { return timeServerName; }
    uint16_t GetPort() const { return port; }
    uint16_t GetTimeServerPort() const { return timeServerPort; }
    const std::string& GetBaseUrl() const { return baseUrl; }
    const std::string& GetAdvertBaseUrl() const { return advertBaseUrl; }
    const std::string& GetUpdateUrl() const { return updateUrl; }
    const std::string& GetCasUrl() const { return casUrl; }
    const std::string& GetDownloadUrlFormat() const { return downloadUrlFormat; }
    const std::string& GetExternalRootUrl() const { return externalRootUrl; }
    const std::string& GetEventsUrl() const { return eventsUrl; }

    // The key of [Server] (current section of `options`), or its format
    // applied to the domain when the key is empty.
    std::string ReadServerConfigFromFormat(SYS_Option& options, const std::string& key) const;

private:
    std::string domain;
    std::string name;
    std::string timeServerName;
    uint16_t port = 0;
    uint16_t timeServerPort = 0;
    std::string baseUrl;
    std::string advertBaseUrl;
    std::string updateUrl;
    std::string casUrl;
    std::string downloadUrlFormat;
    std::string externalRootUrl;
    std::string eventsUrl;
};

} // namespace GAF
