/*
 * Gives textures a flat colour to show while they load, in two separate jobs. At load time, XML
 * files are read entry by entry and each name and colour goes into the current renderer's texture
 * handler. The generator produces such files: it walks a texture directory, draws each texture
 * into a tiny render target, reads one pixel back and saves the collected names and colours as
 * XML. The reader and the writer share no code for the format, so element and attribute names must
 * stay the same on both sides. Both jobs rely on the current renderer: without one, nothing is
 * stored and no colour is computed.
 */
#include "library/dev/src/gaf/LoadingTextureColorsHelper.h"

#include <exception>
#include <memory>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/RenderTarget.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/dpy/TextureLoadingThread.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/sys/Color.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace GAF {

namespace {

// The paths are relative, so the same list serves the data roots as it stands and the external
// root once joined to it. The generator writes just the Models and Effects files; the Interface
// one is only read here.
const char* const kColorFiles[] = {"Models/LoadingTextureColors.xml", "Effects/LoadingTextureColors.xml",
                                   "Interface/LoadingTextureColors.xml"};
// Side in pixels of both render targets and of the quad drawn into them. They have to agree: the
// quad must cover the whole target, and the copy must match its source.
const uint32_t kTargetSize = 4;
// Texture format of 32-bit colour targets.
const uint32_t kColourFormat = 1;

// A missing key gives an empty string, so the caller cannot tell it from a key whose value is
// empty.
std::string ConfigurationValue(const std::map<std::string, std::string>& values, const std::string& key)
{
    const auto found = values.find(key);
    return found == values.end() ? std::string() : found->second;
}

// An empty result writes nothing, so a missing directory or an absent renderer leaves an existing
// colour file as it was instead of replacing it with an empty one.
void GenerateFor(const std::string& directory, const std::string& output)
{
    LoadingTextureColorsHelper::ColorList list;
    LoadingTextureColorsHelper::FillTextureColorListFromPath(directory, list);
    if (!list.empty())
        LoadingTextureColorsHelper::SaveTextureColorToXML(output, list);
}

// The 4 x 4 target a texture is drawn into and its readable copy.
struct DownSampler
{
    // Either target may come back null from the renderer. The constructor tolerates that, and
    // IsReady then tells the caller not to sample.
    explicit DownSampler(DPY::AbstractRenderer& renderer)
        : renderer(renderer), target(renderer.CreateRenderTarget()), readable(renderer.CreateRenderTarget())
    {
        if (target)
            target->Construct(2, kTargetSize, kTargetSize, kColourFormat, 0, false);
        // Same size and format as the drawing target; only the last argument differs, for the copy
        // whose pixel is read back.
        if (readable)
            readable->Construct(2, kTargetSize, kTargetSize, kColourFormat, 0, true);
        quad.SetPosition(0.0f, 0.0f, static_cast<float>(kTargetSize), static_cast<float>(kTargetSize));
        // White at full opacity, so the quad's own colour does not tint the texture.
        quad.SetColour(0xFFFFFFFFu);
    }

    // The destructor body runs before the members are destroyed, so the default targets are bound
    // again before the target that Sample had set is freed.
    ~DownSampler()
    {
        if (DPY::AbstractDriver* const driver = renderer.GetDriver())
            driver->BindDefaultRenderTargets();
    }

    bool IsReady() const { return target && readable; }

    // Draws the texture over the whole 4 x 4 target, copies that to the readable target and
    // returns the copy's pixel (0, 0). The other fifteen pixels are not looked at. Call it only
    // when IsReady is true, since both targets are used here without a check.
    uint32_t Sample(DPY::AbstractTexture* texture)
    {
        DPY::AbstractDriver* const driver = renderer.GetDriver();
        if (driver)
            driver->SetRenderTarget(0, target.get());
        if (renderer.BeginRender()) {
            quad.SetTexture(texture);
            quad.Render();
            // The quad renderer is flushed before EndRender, so that a quad it still holds reaches
            // this target and not a later one.
            if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
                quads->FlushRender();
            renderer.EndRender();
        }
        readable->CopyFrom(*target);
        return readable->ReadPixel(0, 0);
    }

    DPY::AbstractRenderer& renderer;
    std::unique_ptr<DPY::AbstractRenderTarget> target;
    std::unique_ptr<DPY::AbstractRenderTarget> readable;
    DPY::Immediate2dQuad quad;
};

} // namespace

void LoadingTextureColorsHelper::LoadAll(const std::string& externalRoot)
{
    for (const char* file : kColorFiles)
        LoadLoadingTextureColorsFromFile(file);
    if (externalRoot.empty())
        return;
    // The external files come second because the last colour set for a name is the one that stays.
    for (const char* file : kColorFiles)
        LoadLoadingTextureColorsFromFile(SYS::JoinPath(externalRoot, file));
}

// Colours are applied as entries are read, so when an exception stops a file half way, the entries
// before it stay in force.
void LoadingTextureColorsHelper::LoadLoadingTextureColorsFromFile(const std::string& path)
{
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root) {
            SYS_LOG_ERROR(logger, "LoadingTextureColorsHelper", "Error loading %s: %s", path.c_str(),
                          "not an XML document");
            return;
        }
        for (const XML::Element* entry = root->FindChild("texture"); entry; entry = entry->FindNextSibling("texture")) {
            std::string name;
            std::string color;
            // An entry needs both attributes. One without a name or a colour is passed over and
            // the rest of the file still counts.
            if (!entry->GetAttribute("name", name) || !entry->GetAttribute("color", color))
                continue;
            // Without a renderer the file is still parsed, so a broken one is logged, but its
            // colours go nowhere.
            if (renderer)
                renderer->GetTextureHandler().SetLoadingColour(name, GetColorByString(color));
        }
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(logger, "LoadingTextureColorsHelper", "Error loading %s: %s", path.c_str(), error.what());
    }
}

// Texture loading is switched to the foreground for the run, because each texture is sampled right
// after its load call. The earlier setting is put back at the end, and the GetInstance call is
// paired with ReleaseInstance.
void LoadingTextureColorsHelper::GenerateLoadingTextureColors(const std::map<std::string, std::string>& values,
                                                              const std::string& dataDirectory)
{
    DPY::TextureLoadingThread* const thread = DPY::TextureLoadingThread::GetInstance();
    const bool background = thread->IsBackgroundLoading();
    thread->SetBackgroundLoading(false);
    GenerateFor(SYS::JoinPath(dataDirectory, ConfigurationValue(values, "ModelsTextures")),
                SYS::JoinPath(dataDirectory, "Models/LoadingTextureColors.xml"));
    GenerateFor(SYS::JoinPath(dataDirectory, ConfigurationValue(values, "EffectsMaps")),
                SYS::JoinPath(dataDirectory, "Effects/LoadingTextureColors.xml"));
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        renderer->GetTextureHandler().UnloadOldTexturesIfPossible();
    thread->SetBackgroundLoading(background);
    DPY::TextureLoadingThread::ReleaseInstance();
}

// The list is cleared first, so it comes back empty when there is no renderer or the path is no
// directory. Subdirectories are not entered, and entries follow the order in which the file system
// lists them.
void LoadingTextureColorsHelper::FillTextureColorListFromPath(const std::string& directory, ColorList& list)
{
    list.clear();
    SYS_LOG_INFO(logger, "LoadingTextureColorsHelper", "Start GenerateModelLoadingTextureColors for path : %s",
                 directory.c_str());
    boost::system::error_code error;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (renderer && boost::filesystem::is_directory(directory, error)) {
        // Declared before the two state changes, so it is destroyed after them: blending and alpha
        // test are restored first, then the default targets are bound.
        DownSampler sampler(*renderer);
        // One and zero make the drawn pixel replace the old one (source x 1 + target x 0), so
        // neither the previous texture nor this one's alpha affects the colour.
        const DPY::Helper::BlendingStackChange blending(DPY::Blend::BLEND_ONE, DPY::Blend::BLEND_ZERO);
        const DPY::Helper::AlphaTestStackChange alphaTest(255);
        DPY::TextureHandler& textures = renderer->GetTextureHandler();
        for (boost::filesystem::directory_iterator it(directory, error), end; sampler.IsReady() && !error && it != end;
             it.increment(error)) {
            const boost::filesystem::path file = it->path();
            // A failure to query one file does not end the walk: the loop's increment sets the
            // error code afresh before it is tested again.
            if (boost::filesystem::is_directory(file, error) || !DPY::TextureHandler::HasTextureExtension(file.string()))
                continue;
            SYS_LOG_INFO(logger, "LoadingTextureColorsHelper", "Loading texture : %s", file.string().c_str());
            DPY::AbstractTexture* const texture = textures.GetTextureFromPath(file.generic_string());
            if (!texture)
                continue;
            texture->LoadNow();
            SYS_LOG_INFO(logger, "LoadingTextureColorsHelper", "DownSampling texture : %s", file.string().c_str());
            const uint32_t colour = sampler.Sample(texture);
            // Unloaded as soon as its colour is known, so a large directory does not have to stay
            // in memory as a whole.
            texture->Unload();
            // The stem drops the directory and the last extension: "Textures/wall.dds" is listed
            // as "wall". Two files that differ only in extension give two entries of the same
            // name.
            list.emplace_back(file.stem().string(), GetStringByColor(colour));
        }
    }
    SYS_LOG_INFO(logger, "LoadingTextureColorsHelper", "GenerateLoadingTextureColors done");
}

// Writes one "texture" element for each pair, in list order and with duplicates kept. Failures are
// logged and not passed on, so the caller gets no sign of them.
void LoadingTextureColorsHelper::SaveTextureColorToXML(const std::string& path, const ColorList& list)
{
    try {
        const std::unique_ptr<XML::Document> document(XML::XMLDocument::CreateDocument("TextureColor", "TextureColor"));
        XML::Element* const root = document ? document->GetRoot() : nullptr;
        if (!root) {
            SYS_LOG_ERROR(logger, "LoadingTextureColorsHelper", "Unable to create texture loading color xml file");
            return;
        }
        for (const auto& entry : list) {
            XML::Element* const texture = root->AddChild("texture");
            texture->SetAttribute("color", entry.second);
            texture->SetAttribute("name", entry.first);
        }
        if (!document->Save(path))
            SYS_LOG_ERROR(logger, "LoadingTextureColorsHelper", "Unable to save texture loading color xml file : '%s'",
                          path.c_str());
    } catch (const std::exception&) {
        SYS_LOG_ERROR(logger, "LoadingTextureColorsHelper", "Error saving Environment");
    }
}

} // namespace GAF
