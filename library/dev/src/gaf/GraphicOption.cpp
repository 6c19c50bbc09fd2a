/*
 * Moves the display settings between an XML file, the detected hardware, and the running window
 * and renderer. LoadFromXML and AutoDetect fill the fields, Validate corrects what the device
 * cannot show, and nothing reaches the screen before ApplyOptions. A version of -1 marks settings
 * that neither a current file nor detection has filled; loading never runs the detection itself,
 * so the caller has to check for it. SaveToXML writes to the path remembered by LoadFromXML, so a
 * load must come first, even of a file that does not exist yet.
 */
#include "library/dev/src/gaf/GraphicOption.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>

#include <boost/algorithm/string/trim.hpp>
#include <boost/lexical_cast.hpp>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Screen.h"
#include "library/dev/src/dpy/TextureFilter.h"
#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/mdl/MeshBlending.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SysUtils.h"
#include "library/dev/src/sys/Window.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/XMLDocument.h"
#include "library/dev/src/xml/XML_Helpers.h"

namespace GAF {

namespace {

// Falls back to a default-constructed object when there is no renderer, so callers need no null
// check. It is static because a reference to it is returned.
const DPY::HardwareCapabilities& Capabilities()
{
    static const DPY::HardwareCapabilities none;
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    return renderer ? renderer->GetHardwareCapabilities() : none;
}

// Truncated; (0, 0) when there is no renderer or it cannot tell.
void DesktopSize(uint32_t& width, uint32_t& height)
{
    const DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    const SPM::V2d size = renderer ? renderer->GetDesktopSize() : SPM::V2d();
    // The test also protects the cast: converting a negative float to an unsigned type is
    // undefined. 1919.9 gives 1919.
    width = size.x > 0.0f ? static_cast<uint32_t>(size.x) : 0;
    height = size.y > 0.0f ? static_cast<uint32_t>(size.y) : 0;
}

// Lets null pass through, so lookups can be nested: a missing section gives a null element, and
// the Read functions then leave the field as it was.
const XML::Element* Child(const XML::Element* element, const char* name)
{
    return element ? element->FindChild(name) : nullptr;
}

void ReadBool(const XML::Element* element, bool& value)
{
    // Read into a copy, so a failed GetText cannot disturb the caller's value.
    bool read = value;
    if (element && element->GetText(read))
        value = read;
}

// A decimal number of the type; anything else is logged and leaves it.
template <class T>
bool ReadNumber(const XML::Element* element, T& value)
{
    std::string text;
    if (!element || !element->GetText(text))
        return false;
    boost::algorithm::trim(text);
    try {
        // Parsed as a signed 64-bit number and then checked against T, because lexical_cast to an
        // unsigned type accepts "-1" and wraps it. For uint32_t, "-1" is below the minimum of 0
        // and is refused, without a log line. T's whole range has to fit in int64_t.
        const int64_t read = boost::lexical_cast<int64_t>(text);
        if (read < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
            read > static_cast<int64_t>(std::numeric_limits<T>::max()))
            return false;
        value = static_cast<T>(read);
        return true;
    } catch (const boost::bad_lexical_cast& error) {
        XML::LogBadLexicalCast(error, text);
        return false;
    }
}

void ReadString(const XML::Element* element, std::string& value)
{
    std::string text;
    if (element && element->GetText(text))
        value = text;
}

void AddValue(XML::Element* parent, const char* name, const std::string& text)
{
    parent->AddChild(name)->SetText(text);
}

// Beware of string literals: a const char* converts to bool in preference to std::string, so a
// literal passed as the value would land here and be saved as a boolean.
void AddValue(XML::Element* parent, const char* name, bool value)
{
    parent->AddChild(name)->SetText(value);
}

void AddValue(XML::Element* parent, const char* name, uint32_t value)
{
    AddValue(parent, name, std::to_string(value));
}

} // namespace

uint32_t GraphicOption::GetVideoMemory()
{
    return Capabilities().GetTextureMemoryAtStart();
}

// A level is an index into the device's multisample list. With 9 entries, a request for 16 starts
// at 8 and walks down; if 4 is the first one supported, the result is 4. Level 0 is never queried,
// it is simply what remains.
uint32_t GraphicOption::LowerToSupportedLevel(uint32_t level)
{
    const DPY::HardwareCapabilities& capabilities = Capabilities();
    const std::size_t count = capabilities.GetMultisampleTypes().size();
    // The empty list is handled first, as count - 1 would wrap around.
    const uint32_t start = count == 0 ? 0 : std::min<uint32_t>(level, static_cast<uint32_t>(count - 1));
    for (uint32_t candidate = start; candidate > 0; --candidate)
        if (capabilities.IsMultisampleTypeSupported(candidate))
            return candidate;
    return 0;
}

// An unknown name leaves the previous filter in place.
void GraphicOption::SetTextureFiltering(const std::string& name)
{
    uint32_t value = 0;
    if (!DPY::FindTextureFilterByName(name, value)) {
        SYS_LOG_WARN(logger, "GraphicOption", "Unknown texture filtering type : %s", name.c_str());
        return;
    }
    textureFiltering = value;
}

std::string GraphicOption::GetTextureFilteringName() const
{
    return DPY::TextureFilterToString(textureFiltering);
}

void GraphicOption::SetAntialiasing(uint32_t level)
{
    // ReadDocument reads the version before the level, so a level from a current file is already
    // lowered here.
    antialiasing = version == -1 ? level : LowerToSupportedLevel(level);
}

void GraphicOption::SetForceNoShader(bool value)
{
    // The flag is only ever raised here: switching the value back does not clear it.
    if (value != forceNoShader)
        needsRestart = true;
    forceNoShader = value;
}

bool GraphicOption::SetUseManagedTextures(bool value)
{
    // With 128 MB a request for false still stores true; with 129 MB it stores false. Without a
    // renderer the memory counts as 0, which gives true.
    useManaged = value || GetVideoMemory() <= kManagedTexturesMemory;
    return useManaged;
}

// Lets no exception out and returns nothing; the version is what tells the caller whether settings
// are present.
void GraphicOption::LoadFromXML(const std::string& path)
{
    // Kept before the existence check, so SaveToXML can create a file that was missing.
    filePath = path;
    const std::string normalised = SYS::MakePath(path);
    if (!SYS::MultiFileSystem::Instance().Exists(normalised)) {
        // Only the message is written here: fields and version stay as they were.
        SYS_LOG_INFO(logger, "GraphicOption", "GraphicOption file %s not found (calling AutoDetect() instead)",
                     path.c_str());
        return;
    }
    SYS_LOG_INFO(logger, "GraphicOption", "Loading GraphicOption file %s ", path.c_str());
    std::unique_ptr<XML::Document> document;
    try {
        document.reset(XML::LoadXmlOrBinaryFile(normalised));
        if (!document)
            return;
        if (const XML::Element* const root = document->GetRoot()) {
            if (!ReadDocument(*root)) {
                SYS_LOG_INFO(logger, "GraphicOption", "GraphicOption version has changed, calling AutoDetect");
                // ReadDocument has already stored the foreign number, so it is replaced by the
                // "nothing loaded" mark.
                version = -1;
                return;
            }
        }
        SYS_LOG_INFO(logger, "GraphicOption", "GraphicOption file loaded");
        document.reset();
        // Comes after the whole document, because it judges the fullscreen flag, width and height
        // together.
        Validate();
    } catch (...) {
        // There is no rollback: fields read before the exception keep their new values.
        SYS_LOG_ERROR(logger, "GraphicOption", "Error when loading GraphicOption");
    }
}

bool GraphicOption::ReadDocument(const XML::Element& root)
{
    // Read first, for two reasons: another version must leave the remaining fields untouched, and
    // SetAntialiasing depends on it. A document without this element leaves the member alone, so
    // on a fresh object it is still -1 and the document is refused.
    ReadNumber(Child(&root, "version"), version);
    if (version != kCurrentVersion)
        return false;
    ReadBool(Child(&root, "needPostProcessCheck"), needPostProcessCheck);
    const XML::Element* const screen = Child(&root, "screen");
    ReadBool(Child(screen, "useFullscreen"), fullscreen);
    const XML::Element* const resolution = Child(screen, "resolution");
    ReadNumber(Child(resolution, "width"), width);
    ReadNumber(Child(resolution, "height"), height);
    uint32_t level = antialiasing;
    if (ReadNumber(Child(screen, "antialiasing"), level))
        SetAntialiasing(level);
    const XML::Element* const shading = Child(&root, "shading");
    // Assigned directly and not through SetForceNoShader, since loading a saved value is not a
    // change that needs a restart.
    ReadBool(Child(shading, "forceNoShader"), forceNoShader);
    ReadBool(Child(shading, "useShadowMap"), useShadowMap);
    ReadBool(Child(shading, "useBloom"), useBloom);
    ReadBool(Child(shading, "useMotionBlur"), useMotionBlur);
    ReadBool(Child(shading, "useWeather"), useWeather);
    ReadBool(Child(shading, "useLightMap"), useLightMap);
    // The check is only kept while bloom is on, so this has to follow both reads.
    needPostProcessCheck = needPostProcessCheck && useBloom;
    const XML::Element* const textures = Child(&root, "textures");
    ReadString(Child(textures, "path"), texturePath);
    std::string filtering;
    ReadString(Child(textures, "filtering"), filtering);
    SetTextureFiltering(filtering);
    ReadNumber(Child(textures, "guiAtlasSize"), guiAtlasSize);
    // Taken as saved; ApplyOptions applies the video memory limit.
    ReadBool(Child(textures, "useManaged"), useManaged);
    ReadBool(Child(Child(&root, "models"), "useMeshBlending"), useMeshBlending);
    return true;
}

void GraphicOption::SaveToXML()
{
    std::unique_ptr<XML::Document> document(XML::XMLDocument::CreateDocument("display", "DisplayGraphicOption"));
    XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root) {
        SYS_LOG_ERROR(logger, "GraphicOption", "Unable to create GraphicOption XML file");
        return;
    }
    // The tree is built completely in memory before Save, so an exception in here leaves the
    // existing file untouched.
    try {
        // Passed as text because an int32_t would be ambiguous between the bool and uint32_t
        // overloads.
        AddValue(root, "version", std::to_string(kCurrentVersion));
        AddValue(root, "needPostProcessCheck", needPostProcessCheck);
        XML::Element* const screen = root->AddChild("screen");
        AddValue(screen, "useFullscreen", fullscreen);
        XML::Element* const resolution = screen->AddChild("resolution");
        AddValue(resolution, "width", width);
        AddValue(resolution, "height", height);
        AddValue(screen, "antialiasing", antialiasing);
        XML::Element* const shading = root->AddChild("shading");
        AddValue(shading, "forceNoShader", forceNoShader);
        AddValue(shading, "useShadowMap", useShadowMap);
        AddValue(shading, "useBloom", useBloom);
        AddValue(shading, "useMotionBlur", useMotionBlur);
        AddValue(shading, "useWeather", useWeather);
        AddValue(shading, "useLightMap", useLightMap);
        XML::Element* const textures = root->AddChild("textures");
        AddValue(textures, "path", texturePath);
        // Saved by name, which is the form SetTextureFiltering takes when the file is loaded
        // again.
        AddValue(textures, "filtering", GetTextureFilteringName());
        AddValue(textures, "guiAtlasSize", guiAtlasSize);
        AddValue(textures, "useManaged", useManaged);
        AddValue(root->AddChild("models"), "useMeshBlending", useMeshBlending);
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(logger, "GraphicOption", "Error saving GraphicOption : %s", error.what());
        return;
    }
    // A failed write must not pass for a saved file.
    if (!document->Save(SYS::MakePath(filePath)))
        SYS_LOG_ERROR(logger, "GraphicOption", "Unable to save GraphicOption file %s", filePath.c_str());
}

void GraphicOption::AutoDetect()
{
    AutoDetect(SYS::GetCpuFrequency());
}

// Works in tiers: shaders and memory choose the effects, then a slow processor takes some back.
// For example, 256 MB, shaders, 4096 textures and 3000 MHz switch every effect on with a 2048
// atlas; the same card at 1500 MHz keeps only bloom and motion blur, and loses mesh blending.
void GraphicOption::AutoDetect(uint32_t processorMhz)
{
    const DPY::HardwareCapabilities& capabilities = Capabilities();
    const uint32_t memory = capabilities.GetTextureMemoryAtStart();
    const uint32_t maxTexture = capabilities.GetMaxTextureWidth();
    // From here on SetAntialiasing lowers its argument to a supported level.
    version = kCurrentVersion;
    fullscreen = false;
    const bool shaders = capabilities.GetVertexShaderLevel() >= 1 && capabilities.GetPixelShaderLevel() >= 1;
    // Goes through the setter, so a changed shader choice also asks for a restart.
    SetForceNoShader(!shaders);
    antialiasing = 0;
    const std::vector<bool>& levels = capabilities.GetMultisampleTypes();
    // The last supported index wins: {true, false, true, false} gives level 2. With no entry set
    // it stays 0.
    for (uint32_t level = 0; level < levels.size(); ++level)
        if (levels[level])
            antialiasing = level;
    textureFiltering = DPY::TextureFilter::kAnisotropic;
    useMeshBlending = true;
    guiAtlasSize = 1024;
    useManaged = true;
    if (shaders && memory >= 128) {
        useBloom = useMotionBlur = useWeather = true;
        useShadowMap = maxTexture >= 2048;
        useLightMap = memory >= 256;
        texturePath = "Models/Textures";
    } else {
        useBloom = useMotionBlur = useWeather = useShadowMap = useLightMap = false;
        texturePath = "Models/LowTextures";
    }
    // Strictly greater, unlike the shadow map test above: a limit of exactly 2048 allows shadow
    // maps but keeps the 1024 atlas.
    if (maxTexture > 2048)
        guiAtlasSize = 2048;
    // Has to come after the block above, which would switch these effects on again. An unknown
    // clock is 0 and so counts as slow.
    if (processorMhz < 2000)
        useShadowMap = useMeshBlending = useWeather = useLightMap = false;
    needPostProcessCheck = useBloom;
    uint32_t desktopWidth = 0;
    uint32_t desktopHeight = 0;
    DesktopSize(desktopWidth, desktopHeight);
    // A renderer that cannot tell its desktop would give a 0 x 0 window.
    if (desktopWidth != 0 && desktopHeight != 0) {
        width = desktopWidth;
        height = desktopHeight;
    }
}

bool GraphicOption::ResetToDefault()
{
    // Must be read before forceNoShader is cleared below: a restart is needed only if shaders were
    // being suppressed. This also overwrites an earlier request for one.
    needsRestart = forceNoShader;
    fullscreen = false;
    width = 1024;
    height = 768;
    antialiasing = 0;
    forceNoShader = false;
    useShadowMap = useBloom = useMotionBlur = useWeather = useLightMap = false;
    texturePath = "Models/Textures";
    useMeshBlending = false;
    textureFiltering = DPY::TextureFilter::kAnisotropic;
    guiAtlasSize = 1024;
    useManaged = true;
    needPostProcessCheck = true;
    return true;
}

void GraphicOption::Validate()
{
    antialiasing = LowerToSupportedLevel(antialiasing);
    // Windowed sizes need not match a video mode; ApplyOptions limits them to the desktop instead.
    if (!fullscreen)
        return;
    const std::vector<DPY::VideoMode>& modes = Capabilities().GetVideoModes();
    // Width and height must both match the same mode. If none does, the desktop size replaces
    // them, or the old size stays when the desktop is unknown.
    const bool available = std::any_of(modes.begin(), modes.end(), [this](const DPY::VideoMode& mode) {
        return mode.width == width && mode.height == height;
    });
    if (available)
        return;
    uint32_t desktopWidth = 0;
    uint32_t desktopHeight = 0;
    DesktopSize(desktopWidth, desktopHeight);
    if (desktopWidth != 0 && desktopHeight != 0) {
        width = desktopWidth;
        height = desktopHeight;
    }
}

// Works in a fixed order: validated settings go to the screen and renderer, then the window gets
// its final size, then the screen is updated to match, and the effects and texture paths follow.
// Width and height may be changed on the way, so a later save stores the corrected values.
void GraphicOption::ApplyOptions()
{
    MDL::SetMeshBlendingEnabled(useMeshBlending);
    Validate();
    DPY::Screen& screen = DPY::GetDefaultScreen();
    // The renderer reads its settings from the screen object, so that is filled before
    // ApplyDisplaySettings.
    screen.SetRequestedWidth(width);
    screen.SetRequestedHeight(height);
    screen.SetWindowed(!fullscreen);
    screen.SetWidth(screen.GetRequestedWidth());
    screen.SetHeight(screen.GetRequestedHeight());
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    if (renderer)
        renderer->ApplyDisplaySettings(screen);

    bool decorated = false;
    if (!fullscreen) {
        const SPM::V2d desktop = renderer ? renderer->GetDesktopSize() : SPM::V2d();
        // An unknown desktop is reported as zero; limiting the window to it would shrink it to 0 x
        // 0.
        const bool known = std::fabs(desktop.x) >= 1e-5f || std::fabs(desktop.y) >= 1e-5f;
        uint32_t desktopWidth = 0;
        uint32_t desktopHeight = 0;
        DesktopSize(desktopWidth, desktopHeight);
        if (known) {
            width = std::min(width, desktopWidth);
            height = std::min(height, desktopHeight);
        }
        // A window covering the whole desktop gets no frame. A request for 1920 x 1080 on a 1600 x
        // 900 desktop becomes 1600 x 900, undecorated and placed at the origin; 1280 x 720 there
        // keeps its frame.
        decorated = !(width == desktopWidth && height == desktopHeight);
    }
    if (SYS::Window* const window = SYS::Window::GetGameWindow()) {
        window->SetDecorated(decorated);
        window->SetClientSize(static_cast<int>(width), static_cast<int>(height));
        window->SetTopMost(fullscreen);
        if (!decorated)
            window->SetPosition(0, 0);
    }
    // Written a second time because the desktop limit above may have reduced the size.
    screen.SetRequestedWidth(width);
    screen.SetRequestedHeight(height);
    screen.SetWidth(width);
    screen.SetHeight(height);
    screen.SetMultisampleType(antialiasing);

    if (DPY::Core* const core = DPY::Core::PeekInstance()) {
        DPY::GraphicConfiguration& configuration = core->GetGraphicConfiguration();
        configuration.SetBloom(useBloom);
        configuration.SetDepthShadows(useShadowMap);
        configuration.SetLightMaps(useLightMap);
        configuration.SetMotionBlur(useMotionBlur);
        configuration.SetDynamicWeather(useWeather);
        // The limit is repeated here because useManaged may come straight from the file, past
        // SetUseManagedTextures.
        configuration.SetManagedTextures(useManaged || GetVideoMemory() <= kManagedTexturesMemory);
        // Called once, after the last setter, so listeners see the complete configuration.
        configuration.NotifyListeners();
    }

    const std::string externalRoot = owner ? owner->GetDirectory("ExternalRoot") : std::string();
    if (owner)
        owner->SetDirectory("ModelsTextures", texturePath);
    if (renderer) {
        DPY::TextureHandler& textures = renderer->GetTextureHandler();
        // With an external root, its copy of the texture folder is registered first and the plain
        // relative path second.
        if (!externalRoot.empty())
            textures.AddSearchPath(SYS::JoinPath(externalRoot, SYS::MakePath(texturePath)));
        textures.AddSearchPath(SYS::MakePath(texturePath));
        textures.SetDefaultFilter(textureFiltering);
    }
}

} // namespace GAF
