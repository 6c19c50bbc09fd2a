/*
 * Changes how an element looks from four independent components: a colour blink, a place on the
 * scene's always-visible list, a camera-dependent fade and a downloaded texture. The first three
 * do their work anew in each Compute, writing the element's packed render colour, its ghost flag
 * or the scene's list. The texture component stays idle until an address is asked for; its Compute
 * then delivers the finished download to OnDownloaded, which hands the texture to the element's
 * model.
 */
#include "library/dev/src/lsd/AppearanceComponents.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <lua.hpp>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/D3D9Texture.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/gaf/DownloadComponent.h"
#include "library/dev/src/gaf/DownloadResult.h"
#include "library/dev/src/gaf/FileDownloader.h"
#include "library/dev/src/lsd/AbstractModel.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/renderer/SceneGraph.h"
#include "library/dev/src/spm/CameraNode.h"

namespace LSD {

namespace {

float ChannelOf(uint32_t argb, int shift)
{
    return float((argb >> shift) & 0xFFu) / 255.0f;
}

// Rounds to the nearest byte and clamps: 0.5 gives 127.5 and so 128, while 1.2 gives 306 and so
// 255. Without the clamp an overflowing channel would spill into its neighbour in PackArgb.
uint32_t ChannelByte(float value)
{
    return uint32_t(std::clamp(std::lround(value * 255.0f), 0L, 255L));
}

// Lua: ChangeAllMaterialsWithTextureFromUrl(url).
int ChangeAllMaterialsWithTextureFromUrlLua(lua_State* L)
{
    auto* const component = LuaPlus::ToObject<TextureDownloadComponent>(L, 1);
    // Null for anything but a string or a number; it is checked only after the component, so a bad
    // object is reported first.
    const char* const url = lua_tostring(L, 2);
    if (!component)
        return LuaPlus::RaiseObjectExpected<TextureDownloadComponent>(L, 1);
    if (!url)
        return luaL_argerror(L, 2, "bad argument");
    component->ChangeAllMaterialsWithTextureFromUrl(url);
    return 0;
}

} // namespace

SYS::Rgba UnpackArgb(uint32_t argb)
{
    return SYS::Rgba(ChannelOf(argb, 16), ChannelOf(argb, 8), ChannelOf(argb, 0), ChannelOf(argb, 24));
}

uint32_t PackArgb(const SYS::Rgba& colour)
{
    return (ChannelByte(colour.a) << 24) | (ChannelByte(colour.r) << 16) | (ChannelByte(colour.g) << 8) |
           ChannelByte(colour.b);
}

// Twinkle.

TwinkleColorComponent::~TwinkleColorComponent()
{
    if (element)
        element->SetRenderColor(PackArgb(baseColor));
}

const std::string& TwinkleColorComponent::GetName() const
{
    static const std::string name = "TwinkleColor";
    return name;
}

void TwinkleColorComponent::Start(float periodMs, uint32_t first, uint32_t second)
{
    // Taken before the first Compute overwrites the render colour, since the destructor gives this
    // value back.
    if (element)
        baseColor = UnpackArgb(element->GetRenderColor());
    fromColor = UnpackArgb(first);
    toColor = UnpackArgb(second);
    // A period of 0 (or below, from a script) would make the colour NaN.
    period = periodMs >= 1.0f ? uint32_t(periodMs) : 1u;
    // Kept so that Compute can turn the remaining time into a fraction by multiplying.
    inversePeriod = 1.0f / float(period);
    timer.Start(period);
}

void TwinkleColorComponent::Compute()
{
    // While the element is invisible or has no "ComputeAnim" component the colour stands still,
    // but the timer runs on.
    if (!element || !element->GetComponent("ComputeAnim") || element->HasAttribute(Key::IsInvisible))
        return;
    if (timer.IsElapsed()) {
        // The period ends at fromColor and the next one begins at toColor, so swapping the two
        // carries the colour on without a jump.
        std::swap(fromColor, toColor);
        timer.Start(period);
    }
    // The fraction runs from 1 down to 0: with a period of 1000 and 250 remaining, the colour is a
    // quarter of the way from fromColor to toColor. A late frame is held at 0 so that it cannot
    // overshoot.
    const double remaining = std::max(0.0, timer.GetRemaining());
    const SYS::Rgba colour = fromColor + (toColor - fromColor) * (inversePeriod * float(remaining));
    element->SetRenderColor(PackArgb(colour));
}

// Always visible.

const std::string& AlwaysVisibleComponent::GetName() const
{
    static const std::string name = "AlwaysVisible";
    return name;
}

AlwaysVisibleComponent::~AlwaysVisibleComponent()
{
    // The list holds plain pointers, so an entry left behind would outlast this component's claim
    // on it. The scene may already be gone, and then there is nothing to remove.
    Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph;
    if (!scene || !element)
        return;
    WLD::ElementList& list = scene->GetAlwaysVisibleElements();
    const auto found = std::find(list.begin(), list.end(), static_cast<WLD::AbstractTreeElement*>(element));
    if (found != list.end())
        list.erase(found);
}

void AlwaysVisibleComponent::Compute()
{
    if (Renderer::SceneGraph* scene = GetElementEngineServices().sceneGraph) {
        if (element)
            scene->GetAlwaysVisibleElements().push_back(element);
    }
}

// Fade on camera proximity.

const std::string& FadeOnCameraProximityComponent::GetName() const
{
    static const std::string name = "FadeOnCameraProximity";
    return name;
}

void FadeOnCameraProximityComponent::Compute()
{
    if (!element)
        return;
    // Someone else made it translucent: theirs until this fades it itself.
    if (!fading && element->HasAttribute(Key::IsGhosted))
        return;
    // With the attribute gone the element is made solid again here, so removing the attribute is
    // enough to end a fade.
    if (!element->HasAttribute(Key::FadeOnCameraProximity)) {
        element->SetRenderAsGhost(false);
        return;
    }
    if (!camera)
        return;
    // The world matrix is brought up to date first, or the eye position could be that of an
    // earlier frame.
    camera->GetNode().UpdateWorldMatrix();
    const SPM::V3d eye = camera->GetWorldMatrix().pos;
    const CLN::Sphere& sphere = element->GetVolume().GetBoundingSphere();
    const SPM::V3d centre = sphere.GetCenter();
    const float distance = std::sqrt(SPM::V3d::SquaredDistance(centre, eye));
    // Negative for a sphere smaller than the margin; no distance is below that, so small elements
    // never take the inner fade.
    const float inner = sphere.GetRadius() - kInnerMargin;
    float alpha = 1.0f;
    if (inner > distance) {
        fading = true;
        SPM::V3d flat = centre - eye;
        // Height is dropped from the alpha but not from the test above. With a radius of 145 the
        // inner distance is 100, and a camera 50 away on the level gives 0.85 * 50 / 100 = 0.425;
        // one straight above the centre gives 0.
        flat.y = 0.0f;
        alpha = 0.85f * std::sqrt(flat.GetSquaredLength()) / inner;
    } else {
        const float culling = float(GetElementEngineServices().humanDisplayDistance);
        // Fades over the last fifth of the display distance: at 1000 it starts beyond 800, and 900
        // gives 100 / 200 = 0.5. A display distance of 0 turns this off and keeps the division
        // below valid.
        if (culling > 0.0f && 0.8f * culling < distance && distance < culling) {
            fading = true;
            alpha = (culling - distance) / (0.2f * culling);
        } else {
            fading = false;
            element->SetRenderAsGhost(false);
            return;
        }
    }
    const uint32_t colour = element->GetRenderColor();
    // Only the alpha byte is replaced, so the element keeps its red, green and blue.
    element->SetRenderColor((colour & 0x00FFFFFFu) | (ChannelByte(alpha) << 24));
    element->SetRenderAsGhost(fading);
}

// Texture download.

TextureDownloadComponent::~TextureDownloadComponent()
{
    // The success handler captures this component, so no download may be left to report to it
    // afterwards.
    CancelDownloads();
}

const std::string& TextureDownloadComponent::GetName() const
{
    static const std::string name = "TextureDownload";
    return name;
}

void TextureDownloadComponent::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    lua_State* const L = table.GetCState();
    if (!L)
        return;
    // The table stays on the stack while the field is set, and the pop at the end leaves the stack
    // as it was found.
    table.Push(L);
    lua_pushcfunction(L, &ChangeAllMaterialsWithTextureFromUrlLua);
    lua_setfield(L, -2, "ChangeAllMaterialsWithTextureFromUrl");
    lua_pop(L, 1);
}

void TextureDownloadComponent::Reset()
{
    CancelDownloads();
}

void TextureDownloadComponent::Compute()
{
    ProcessFinishedDownloads();
}

void TextureDownloadComponent::ChangeAllMaterialsWithTextureFromUrl(const std::string& url)
{
    // Dropping the earlier request first keeps a slow old image from arriving after a newer one
    // and replacing it.
    CancelDownloads();
    // Compute delivers the download; idle until one is asked for.
    SetWantsCompute(true);
    auto* const request = new GAF::UrlToDownloadLua(url, LuaPlus::LuaObject());
    request->SetOwner(this);
    // Delivered by Compute, on the loop thread.
    request->SetDeliverOnDownloaderThread(false);
    // Connected before the request is queued, so a download that finishes quickly still finds its
    // handler.
    request->success.connect(
        [this](const GAF::DownloadResult* result, GAF::UrlToDownload* from) { OnDownloaded(result, from); });
    GAF::FileDownloader::Get().AddDownload(request, request->GetPriority());
}

void TextureDownloadComponent::OnDownloaded(const GAF::DownloadResult* result, GAF::UrlToDownload* request)
{
    if (!result)
        return;
    const std::string url = request ? request->GetUrl() : result->GetUrl();
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::TextureCompressor* const cache = renderer ? &renderer->GetTextureHandler().GetTextureCompressor() : nullptr;
    // The texture cache is asked only when the result itself came from a cache; a fresh download
    // builds a new texture even for a known address.
    DPY::AbstractTexture* cached = cache && result->IsFromCache() ? cache->FindTexture(url) : nullptr;
    if (cached) {
        GiveTexture(cached);
    } else if (DPY::Core* const core = DPY::Core::PeekInstance()) {
        DPY::AbstractTexture* const texture = core->CreateEmptyTexture(url, 0);
        if (texture) {
            // Marked before the image is loaded below; textures of other kinds are left as they
            // are.
            if (auto* const compressible = dynamic_cast<DPY::D3D9Texture*>(texture))
                compressible->MarkForCompression(true);
            bool filled = false;
            // No file name means the image is in memory, and empty content counts as a failure.
            // Otherwise the texture reads the file itself.
            if (result->GetFileName().empty()) {
                result->FillContentFromFileIfNeeded();
                filled = result->GetContent() && result->GetContentLength() > 0 &&
                         texture->LoadFromFileInMemory(result->GetContent(), size_t(result->GetContentLength()), true);
            } else {
                filled = texture->LoadFromFile(result->GetFileName());
            }
            if (filled) {
                // Stored under the address only once filled, so the lookup above cannot return a
                // texture that failed to load.
                if (cache)
                    cache->StoreTexture(url, texture);
                GiveTexture(texture);
            } else {
                SYS_LOG_WARN(Logger(), "TextureDownload", "Texture from %s could not be read", url.c_str());
                delete texture;
            }
        }
    }
    // Reached with or without a usable texture, so a result marked for deletion is freed on
    // failure too.
    if (result->IsDeleteAfterUse())
        delete result;
}

void TextureDownloadComponent::GiveTexture(DPY::AbstractTexture* texture)
{
    if (AbstractModel* const model = element ? element->GetModel() : nullptr)
        model->ChangeTexture(texture);
}

} // namespace LSD
