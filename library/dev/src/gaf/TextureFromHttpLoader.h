#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "library/dev/src/dpy/TextureLoader.h"

namespace DPY { class AbstractTexture; }

namespace GAF {

class DownloadResult;
class UrlToDownload;

// A directory of the multi file system and the web address its textures are
// downloaded from.
struct HttpRoot
{
    HttpRoot() = default;
    HttpRoot(const std::string& localDirectory, const std::string& baseUrl, int32_t priority);

    // A "/" is appended when the address has none at its end.
    void SetBaseUrl(const std::string& url);

    std::string localDirectory;
    std::string baseUrl;
    // Copied to the textures of this root; compared as an unsigned value.
    int32_t priority = -1;
};

struct TextureToDownload
{
    DPY::AbstractTexture* texture = nullptr;
    std::string url;
    uint32_t priority = 0xFFFFFFFFu;
};

// The display layer's loader of textures it does not find on disk: each is
// mapped to a URL under one of the roots and downloaded, one at a time, most
// urgent first.
class TextureFromHttpLoader : public DPY::TextureLoader
{
public:
    TextureFromHttpLoader() = default;
    // Drops the pending textures and cancels the download under way.
    ~TextureFromHttpLoader() override;
    TextureFromHttpLoader(const TextureFromHttpLoader&) = delete;
    TextureFromHttpLoader& operator=(const TextureFromHttpLoader&) = delete;

    // The URI's text is the path the texture was asked for by.
    void LoadFromUri(DPY::AbstractTexture* texture, const SYS::Uri& uri) override;
    void LoadByName(DPY::AbstractTexture* texture) override;
    void Load(DPY::AbstractTexture* texture, const std::string& path);

    void AddNameRoot(const HttpRoot& root) { nameRoots.push_back(root); }
    void AddPathRoot(const HttpRoot& root) { pathRoots.push_back(root); }
    const std::vector<HttpRoot>& GetNameRoots() const { return nameRoots; }
    const std::vector<HttpRoot>& GetPathRoots() const { return pathRoots; }

    void Disable();
    bool IsEnabled();
    // Textures waiting, the one under way not counted.
    std::size_t GetPendingCount();

private:
    void Add(TextureToDownload* entry);
    // Makes the most urgent pending texture current; its request, to be
    // queued once the pending lock is released.
    UrlToDownload* StartNext();
    void Queue(UrlToDownload* request);
    void FinishCurrent();
    void OnSuccess(TextureToDownload* entry, const DownloadResult* result);
    void OnFailure(TextureToDownload* entry, const UrlToDownload* request);

    std::vector<HttpRoot> nameRoots;
    std::vector<HttpRoot> pathRoots;
    // Taken before the pending lock.
    std::mutex lock;
    std::recursive_mutex pendingLock;
    std::set<TextureToDownload*> pending;
    TextureToDownload* current = nullptr;
    // One reference of ours, so that the destructor can cancel it.
    UrlToDownload* currentRequest = nullptr;
    bool enabled = true;
};

} // namespace GAF
