#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/dev/src/dpy/TextureCompressor.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/sys/Uri.h"

namespace DPY {

class AbstractTexture;
class AtlasGenerator;
class TextureComposer;
class TextureLoader;

// The renderer's registry of textures by name (letter case ignored), with
// the directories names are looked for in, the loading colours of names not
// yet loaded, the defaults new textures get, the checker placeholder and the
// loader asked for textures not on disk.
class TextureHandler
{
public:
    static constexpr uint32_t kDefaultFilter = 0x212;
    static constexpr uint32_t kDefaultAddressMode = 1;

    TextureHandler();
    // Deletes every registered texture and every queued composition.
    ~TextureHandler();
    TextureHandler(const TextureHandler&) = delete;
    TextureHandler& operator=(const TextureHandler&) = delete;

    // Registered under the name, created when missing (candidates first, then
    // the search paths); null when it cannot be created. Pixels are not loaded.
    AbstractTexture* GetTexture(const std::vector<SYS::Uri>& candidates, const std::string& name);
    AbstractTexture* GetTexture(const std::string& name) { return GetTexture({}, name); }
    // Registered under the file name without directories and extension.
    AbstractTexture* GetTextureFromPath(const std::string& path);
    // GetTexture, then loads it at once (immediate) or requests its load.
    AbstractTexture* RequestTexture(const std::vector<SYS::Uri>& candidates, const std::string& name, bool immediate);
    AbstractTexture* FindTexture(const std::string& name) const;
    // Replaces the texture of an existing entry.
    void AddTexture(const std::string& name, AbstractTexture* texture);
    bool IsTextureLoaded(const std::string& name) const;
    std::size_t GetTextureCount() const;

    // Searched first; adding a directory again moves it to the front.
    void AddSearchPath(const SYS::Uri& directory);
    void RemoveSearchPath(const SYS::Uri& directory);
    void ClearSearchPaths();
    std::size_t GetSearchPathCount() const { return searchPaths.size(); }
    const std::vector<SYS::Uri>& GetSearchPaths() const { return searchPaths; }

    // Given to textures of that name created later; replaces an earlier one.
    void SetLoadingColour(const std::string& name, uint32_t argb);
    bool GetLoadingColour(const std::string& name, uint32_t& argb) const;
    std::size_t GetLoadingColourCount() const { return loadingColours.size(); }

    uint32_t GetDefaultFilter() const { return defaultFilter; }
    // Textures still on the old default get the new one.
    void SetDefaultFilter(uint32_t flags);
    uint32_t GetDefaultAddressMode() const { return defaultAddressMode; }
    void SetDefaultAddressMode(uint32_t mode) { defaultAddressMode = mode; }

    // "(dpy::checker)": 8 x 8 in red and black 4 x 4 cells; not registered.
    AbstractTexture* GetCheckerTexture();

    // Deletes every registered texture (not the checker), then Clear.
    void DeleteAllTextures();
    // Forgets the textures (without deleting them) and the loading colours;
    // deletes the checker.
    void Clear();
    // ClearSearchPaths, then Clear.
    void Reset();
    // After a present: textures unused for long lose their pixels.
    void UnloadOldTexturesIfPossible();
    // Every entry in map order: file textures unload and ask for a load again.
    void ReloadAll();
    void ReloadIt(const std::string& name, AbstractTexture* texture);
    // Every loaded texture gives its pixels up.
    void UnloadAll();

    // Each texture saved as <directory>/<entry name>.png; the directory is
    // made when missing.
    void DumpTextures(const std::string& directory) const;
    // Each entry's texture name, or the entry name marked as not loaded.
    void ListTextureNames(std::vector<std::string>& names) const;

    // A layer for the composition being built (a new one when the front
    // composition is finished or there is none).
    void AddCompositionLayer(const std::string& name, uint32_t layerValue);
    // Names the front composition and composes it; it stays queued when
    // that fails.
    void FinishComposition(const std::string& resultName, uint32_t value);
    // Composes and drops every queued composition, whatever the result.
    void RunPendingCompositions();
    std::size_t GetPendingCompositionCount() const { return compositions.size(); }

    TextureCompressor& GetTextureCompressor() { return compressor; }
    AtlasGenerator* GetAtlasGenerator() const { return atlasGenerator; }
    void SetAtlasGenerator(AtlasGenerator* value) { atlasGenerator = value; }

    TextureLoader* GetTextureLoader() const { return loader; }
    void SetTextureLoader(TextureLoader* value) { loader = value; }

    // ".dds", ".png", ".jpg", ".jpeg", ".tga", ".tif" or ".bmp", exactly.
    static bool HasTextureExtension(const std::string& name);

private:
    AbstractTexture* Register(const std::string& name, AbstractTexture* texture);

    TextureCompressor compressor;
    AtlasGenerator* atlasGenerator = nullptr;
    std::list<TextureComposer*> compositions;
    std::unordered_map<std::string, uint32_t> loadingColours;
    mutable std::recursive_mutex lock;
    std::map<std::string, AbstractTexture*, SYS::CaseInsensitiveLess> textures;
    std::unique_ptr<AbstractTexture> checker;
    std::vector<SYS::Uri> searchPaths;
    uint32_t defaultFilter = kDefaultFilter;
    uint32_t defaultAddressMode = kDefaultAddressMode;
    TextureLoader* loader = nullptr;
};

} // namespace DPY
