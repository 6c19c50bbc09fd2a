#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/dpy/GraphicallyChangeable.h"
#include "library/dev/src/dpy/Image.h"
#include "library/dev/src/gui/ScreenshotTexture.h"
#include "library/dev/src/gui/TexturePacker.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/ResourceManager.h"
#include "library/dev/src/sys/Singleton.h"
#include "library/dev/src/sys/Unicode.h"

namespace DPY {
class AbstractTexture;
class Image;
}
namespace LuaPlus {
class LuaObject;
}

namespace GUI {

class TextureProperties;
class TexturePackerRect;
struct WidgetRect;

// What a turned texture draw needs: the angle in degrees, the screen centre
// and half size of the turned rectangle, and the source window in texels
// of the display texture.
struct RotationDescription
{
    float angle = 0.0f;
    SPM::V2d centre{0.0f, 0.0f};
    SPM::V2d halfSize{0.0f, 0.0f};
    SPM::V2d sourceTopLeft{0.0f, 0.0f};
    SPM::V2d sourceBottomRight{0.0f, 0.0f};
};

// A texture of the GUI: a rectangle of a display texture (none draws
// nothing) and the properties that say how it is drawn, with its name and
// pixel size. Live textures are known, so that an address from a script can
// be checked before it is taken for one. Collected, so that the manager's
// cache can hold it weakly.
class Texture : public SYS::GcObject
{
public:
    // Properties never null: a texture without any gets a single block of
    // the size, named so.
    // The texture owns the properties it is given.
    explicit Texture(TextureProperties* properties, DPY::AbstractTexture* dpyTexture = nullptr);
    Texture(unsigned width, unsigned height, const std::string& name = std::string());
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& GetName() const;
    static bool IsLive(const void* address);
    unsigned GetWidth() const { return width; }
    unsigned GetHeight() const { return height; }
    TextureProperties* GetProperties() const { return properties; }
    DPY::AbstractTexture* GetDpyTexture() const { return dpyTexture; }
    // Binds the display texture; the size comes from the properties'
    // rectangle. An empty rectangle takes the whole image, at once when it
    // is loaded, else when its load is announced.
    void SetDpyTexture(DPY::AbstractTexture* texture);
    // The rectangle and the size become the display texture's whole image.
    void OnDpyTextureLoaded();
    // Owned from then on (the previous ones are freed); the size follows
    // the new rectangle.
    void ReplaceProperties(TextureProperties* replacement);
    void UpdateSizeFromProperties() { UpdateSize(); }
    // The 32-bit image's pixels into the texture's rectangle of its display
    // texture, through the atlas writer; false without a display texture or
    // a writer that can lock it.
    bool UpdateFromImage(const DPY::Image& image);

    // The whole rectangle into (x, y, width, height), tinted with the colour.
    void Render(int32_t x, int32_t y, int32_t destinationWidth, int32_t destinationHeight, uint32_t colour) const;
    // Only the fractions (fx0, fy0)-(fx1, fy1) of the rectangle.
    void RenderPart(float fx0, float fy0, float fx1, float fy1, uint32_t colour, int32_t x, int32_t y,
                    int32_t destinationWidth, int32_t destinationHeight) const;
    // The source window of the description through the kind, turned about
    // the description's centre; nothing without a display texture or a size.
    void RenderRotated(const WidgetRect& rectangle, const RotationDescription& rotation, uint32_t colour) const;
    // The whole rectangle on a band of the thickness from one point to the
    // other, in screen coordinates, without the kind.
    void RenderLine(const SPM::V2d& from, const SPM::V2d& to, float thickness, uint32_t colour) const;

    // The texture's rectangle of its display texture (from left, top) read
    // into the destination; null without a display texture or when the
    // back end cannot read it.
    DPY::Image* ExtractImage(DPY::Image& destination) const;

    // The new size is known when the signal fires.
    void Reload(unsigned newWidth, unsigned newHeight)
    {
        width = newWidth;
        height = newHeight;
        reloaded();
    }
    boost::signals2::connection ConnectReloaded(const std::function<void()>& slot) { return reloaded.connect(slot); }

private:
    void UpdateSize();
    void StopWatchingLoad();

    DPY::AbstractTexture* dpyTexture = nullptr;
    TextureProperties* properties;
    unsigned width = 0;
    unsigned height = 0;
    boost::signals2::signal<void()> reloaded;
    // Registered with the display texture to hear of its load.
    DPY::GraphicallyChangeable loadWatcher;
    bool watchingLoad = false;
};

// The GUI's textures by name and where their files are found: the weak
// cache of textures made from the collections' definitions or from images
// the display layer finds, the textures registered by name, the packer and
// the display textures of fonts.
class TextureManager : public SYS::ResourceManager<Texture, std::string, SYS::CaseInsensitiveLess>
{
public:
    using Loader = std::function<std::shared_ptr<Texture>(const std::string& path)>;

    TextureManager();
    // Unbinds the default texture and frees the named textures; the cached
    // ones are left to the collector.
    ~TextureManager() override;

    const std::string& GetBaseDirectory() const { return baseDirectory; }
    void SetBaseDirectory(const std::string& directory) { baseDirectory = directory; }
    TexturePacker& GetTexturePacker() { return packer; }
    // Offers the cached textures, then the screenshots, then the internal
    // textures to the packer, and packs.
    void PackAllTextures();

    // "nil" gives the no-texture texture; then the pictures and textures
    // registered in memory, then the named textures; nothing is loaded.
    Texture* Find(const std::string& name) const;
    // A texture of the whole image file under the name (case-sensitive);
    // nothing when the file cannot be loaded, and a name already taken
    // keeps its texture.
    void AddTextureFromFile(const std::string& name, const std::string& file);
    // Empties the cache and unbinds what it still reached; the textures
    // themselves go with the collector, as others may still hold them.
    void ReleaseAll();
    // Known by its name from then on; not owned.
    void RegisterInternalTexture(Texture* texture);
    // A picture made at run time (an element snapshot) as the texture of the
    // name (case-sensitive): written in place while its size stays, else
    // made again.
    void SetScreenshot(const std::string& name, const DPY::Image& image);
    // The texture of a removed screenshot draws nothing; whoever still
    // holds it keeps it.
    bool RemoveScreenshot(const std::string& name);
    const ScreenshotTexture* FindScreenshot(const std::string& name) const;
    // The element snapshot's call: SetScreenshot, then its texture.
    Texture* PublishImage(const std::string& name, const DPY::Image& image);
    // "(GUI::screenshot) " and the name for a screenshot, else empty.
    std::string GetPublishedDescription(const std::string& name) const;
    void UnregisterInternalTexture(const Texture* texture);
    static Texture* GetNoTexture();
    // The checker of the display layer tiled; without a display, one that
    // draws nothing.
    static Texture* GetDefaultTexture();
    // "(null)", a repeated 8 x 8 block: the properties of both sentinels.
    static TextureProperties* GetSharedProperties();

    // A copy of the first collection's definition of the name (by the
    // handler's order), else the
    // properties of an image the display layer finds by that name; null
    // without either. The caller owns the result.
    TextureProperties* FindProperties(const std::string& name) const;
    TextureProperties* PropertiesFromFile(const std::string& name) const;
    // From the virtual file system, else under the base directory; clamped
    // and filtered for the GUI. Null without a display or a file.
    DPY::AbstractTexture* LoadDpyTexture(const std::string& path) const;

    // Display textures known by name (font images among them); null when absent.
    void RegisterDpyTexture(const std::string& name, DPY::AbstractTexture* texture) { dpyTextures[name] = texture; }
    DPY::AbstractTexture* FindDpyTexture(const std::string& name) const
    {
        const auto found = dpyTextures.find(name);
        return found == dpyTextures.end() ? nullptr : found->second;
    }

    static void SetLoader(const Loader& loader) { GetLoader() = loader; }
    // Null when the file cannot be loaded.
    static std::shared_ptr<Texture> LoadTexture(const std::string& path)
    {
        return GetLoader() ? GetLoader()(path) : nullptr;
    }

    static constexpr uint32_t kFilter = 17;
    static constexpr uint32_t kAddressMode = 3;

protected:
    // A texture of the definition or image of that name, bound to its
    // display texture when one can be made; null when neither is known.
    Texture* Load(const std::string& name) override;

private:
    static Loader& GetLoader()
    {
        static Loader loader;
        return loader;
    }

    std::string baseDirectory;
    TexturePacker packer;
    std::map<std::string, DPY::AbstractTexture*, SYS::CaseInsensitiveLess> dpyTextures;
    std::map<std::string, Texture*, SYS::CaseInsensitiveLess> textures;
    // Registration order, for packing.
    std::vector<Texture*> internalOrder;
    std::map<std::string, ScreenshotTexture> screenshots;
    std::map<std::string, Texture*> namedTextures;
};

// The one texture manager, held by the window handler.
class TextureHandler : public TextureManager, public SYS::Singleton<TextureHandler>
{
public:
    ~TextureHandler() override { ReleaseAll(); }

private:
    friend class SYS::Singleton<TextureHandler>;
    TextureHandler() = default;
};

// The texture of a name: one registered, else one made from a definition or
// an image (the default texture when there is none); none for "nil". Its
// display texture is asked to load.
Texture* GetTexture(const std::string& name);
// A script's texture argument: a name (see GetTexture; "nil" gives the
// no-texture texture), else a texture's table. Anything else is reported
// and gives none.
Texture* LuaToTexture(const LuaPlus::LuaObject& value);

} // namespace GUI
