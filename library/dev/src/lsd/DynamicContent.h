#pragma once

#include <map>
#include <string>
#include <vector>

#include "sys/Singleton.h"

namespace LSD {

class LevelEngine;

// Content the server publishes for levels (dynamic sublevels, effects).
// For now it keeps its address and its search paths; the fetching thread
// comes with the content service.
class DynamicContentManager
{
public:
    explicit DynamicContentManager(const std::string& address) : address(address) {}
    DynamicContentManager(const DynamicContentManager&) = delete;
    DynamicContentManager& operator=(const DynamicContentManager&) = delete;

    // The one the level start-up created; null without dynamic content.
    static DynamicContentManager* GetInstance();
    static DynamicContentManager* Create(const std::string& address);
    static void Destroy();

    // Fills the level engine's dynamic-sublevel table.
    static void SetDynamicSublevels(const std::string& levelName, const std::string& path, LevelEngine* engine);
    // "Effects" and "EffectsMaps" entries reach the effect players' paths.
    void AddSearchPath(const std::string& kind, const std::string& directory);
    // Registers the known directories again (a second module start).
    void RegisterKnownDirectories();

    const std::string& GetAddress() const { return address; }
    const std::string& GetDefinitionsDirectory() const { return definitionsDirectory; }
    const std::vector<std::pair<std::string, std::string>>& GetSearchPaths() const { return searchPaths; }
    int GetRegistrationCount() const { return registrations; }

private:
    std::string address;
    std::string definitionsDirectory;
    std::vector<std::pair<std::string, std::string>> searchPaths;
    int registrations = 0;
};

// Uploads textures to the server. Reference-counted; the upload thread
// comes with the upload service, meanwhile requests are kept in order.
class AsyncTextureUploader : public SYS::Singleton<AsyncTextureUploader>
{
public:
    struct Request
    {
        std::string textureName;
        std::string target;
        // Never logged: they carry the session cookie.
        std::map<std::string, std::string> headers;
    };

    static const char* GetThreadName() { return "TextureUploader"; }

    // False, with an error, for an empty texture name.
    bool UploadTexture(const std::string& textureName, const std::string& target,
                       const std::map<std::string, std::string>& headers);
    const std::vector<Request>& GetRequests() const { return requests; }

private:
    friend class SYS::Singleton<AsyncTextureUploader>;
    AsyncTextureUploader() = default;

    std::vector<Request> requests;
};

// The element-display widgets' registration with the GUI.
bool RegisterElementDisplay();

} // namespace LSD
