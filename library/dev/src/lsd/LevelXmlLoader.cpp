/*
 * Builds a level from its files, turning entries into elements in the world or effects handed to
 * the renderer. LoadGlobalLevel drives a full load: the main file, its side files, the sublevels,
 * the dynamic sublevels and last the vertex colours. The current transform, zone and parent
 * identifier are shared state: the header or a sublevel sets them, entries are read under them,
 * and ResetPlacement clears them between scopes. Elements found by name in an earlier level are
 * moved instead of being made again, so earlier levels have to be added before loading starts.
 */
#include "library/dev/src/lsd/LevelXmlLoader.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <memory>

#include "library/dev/src/camera/CameraDirector.h"
#include "library/dev/src/lsd/AttributeKeys.h"
#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/GameRender.h"
#include "library/dev/src/lsd/Level.h"
#include "library/dev/src/lsd/LevelEngine.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/lsd/Parameters.h"
#include "library/dev/src/mdl/ModelManager.h"
#include "library/dev/src/mdl/VertexColorMapper.h"
#include "library/dev/src/renderer/RenderEngine.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace LSD {

namespace {

std::string LevelPathSlashed(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool LevelFileExists(const std::string& path)
{
    return SYS::MultiFileSystem::Instance().Exists(LevelPathSlashed(path));
}

std::string LevelEntryChildText(const XML::Element& entry, const std::string& name)
{
    const XML::Element* const child = entry.FindChild(name);
    return child ? child->GetText() : std::string();
}

// Relative and without "..", in either slash.
bool IsInsideLevelFolder(const std::string& file)
{
    const std::string slashed = LevelPathSlashed(file);
    // Catches both "/x" and "C:/x"; an empty name counts as relative. The ".." test below looks
    // for the substring, so "a..b" is refused as well.
    const bool absolute = !slashed.empty() && (slashed[0] == '/' || (slashed.size() > 1 && slashed[1] == ':'));
    return !absolute && slashed.find("..") == std::string::npos;
}

void LogCorruptLevelFile(const std::string& path)
{
    SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "%s", ("The file " + path + " is probably corrupt").c_str());
}

// The first "UniqueId" of the sublevel's attribute blocks, as an unsigned
// 32-bit number; false when there is none or it is not one.
bool ReadSublevelUniqueId(const XML::Element& sublevel, uint32_t& id)
{
    for (const XML::Element* block = sublevel.FindChild("attributes"); block;
         block = block->FindNextSibling("attributes")) {
        for (const XML::Element* attr = block->FindChild("attr"); attr; attr = attr->FindNextSibling("attr")) {
            std::string name;
            if (!attr->GetAttribute("name", name) || name != "UniqueId")
                continue;
            std::string value;
            attr->GetAttribute("value", value);
            const char* const end = value.data() + value.size();
            uint32_t parsed = 0;
            const auto result = std::from_chars(value.data(), end, parsed);
            // from_chars takes no leading space or sign and stops at the first foreign character:
            // "12a" parses as 12 but leaves ptr short of the end. 4294967296 fails with a range
            // error.
            if (value.empty() || result.ec != std::errc() || result.ptr != end) {
                SYS_LOG_WARN(Logger(), "LevelXmlLoader", "Sublevel UniqueId '%s' is not an unsigned number, ignored",
                             value.c_str());
                // A malformed first UniqueId ends the search; later attributes and blocks are not
                // tried.
                return false;
            }
            id = parsed;
            return true;
        }
    }
    return false;
}

// Out of the unsigned range reads as no identifier.
uint32_t LevelUniqueIdFromAttribute(double value)
{
    // The range is tested before the cast because converting a double that does not fit is
    // undefined behaviour. 12.7 gives 12, while -1 and NaN give 0.
    return value >= 0.0 && value < 4294967296.0 ? uint32_t(value) : 0u;
}

} // namespace

LevelXmlLoader::LevelXmlLoader(Level& level, LoaderInformationInterface& engine, LevelEngine& levelEngine)
    : level(level), engine(engine), levelEngine(levelEngine)
{
}

void LevelXmlLoader::AddEarlierLevel(Level* earlier)
{
    // The level being filled is refused, since taking elements over from it would pull out what
    // this load has just added. Null and repeated levels are ignored too.
    if (earlier && earlier != &level && std::find(earlierLevels.begin(), earlierLevels.end(), earlier) ==
                                            earlierLevels.end())
        earlierLevels.push_back(earlier);
}

void LevelXmlLoader::ResetPlacement()
{
    currentTransform = SPM::Mtx4x3::Identity();
    currentSublevelName.clear();
    currentZone.clear();
    // Zero stands for no parent: LoadElementEntry then writes no ParentUniqueId.
    currentParentId = 0;
}

bool LevelXmlLoader::LoadGlobalLevel(const std::string& name)
{
    const std::string levels = engine.GetDataRoot("Levels");
    // The path without an extension; the main file and each side file are found by appending their
    // own to it.
    const std::string base = LevelPathSlashed(SYS::JoinPath(levels, name));
    if (!LevelFileExists(base + ".lvl")) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Requested level does not exist : '%s'", base.c_str());
        return false;
    }
    std::unique_ptr<XML::Document> document;
    const XML::Element* root = nullptr;
    try {
        document.reset(XML::LoadXmlOrBinaryFile(base + ".lvl"));
        // No document ends the load here, whereas an exception only leaves root null and lets the
        // load go on without the main file.
        if (!document) {
            SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Requested level is malformed : '%s'", base.c_str());
            return false;
        }
        root = document->GetRoot();
    } catch (const std::exception&) {
        LogCorruptLevelFile(base + ".lvl");
        root = nullptr;
    }

    std::string world;
    // A ".wld" file beside the level wins over the "world" entry in the main file. With neither,
    // the renderer is given an empty name.
    if (LevelFileExists(base + ".wld")) {
        world = base + ".wld";
    } else if (const XML::Element* const worldEntry = root ? root->FindChild("world") : nullptr) {
        worldEntry->GetAttribute("file", world);
    }
    if (Renderer::RenderEngine* const renderer = levelEngine.GetLinks().renderEngine)
        renderer->SetWorld(world);

    ResetPlacement();
    if (root) {
        // What was read before a failure stays; the side files still load.
        try {
            std::string format;
            level.SetVersion(root->GetAttribute("format", format) ? float(AttributeStrToR64(format)) : 0.0f);
            // The attributes have to be in the level before its UniqueId is read back, and the
            // parent identifier has to be set before LoadEntries, which stamps it on the elements
            // it makes.
            ReadAttributesToAttributeHolder(*root, level);
            currentParentId = LevelUniqueIdFromAttribute(level.GetAttribute(Key::UniqueId));
            LoadEntries(*root);
        } catch (const std::exception&) {
            LogCorruptLevelFile(base + ".lvl");
        }
    }
    // These side files come before LoadSublevels, which resets the placement, so their elements
    // still get the level's own identifier as parent when the header supplied one.
    LoadSubFile(base + ".agt");
    LoadSubFile(base + ".clk");
    LoadSoundEmitters(base);
    if (root) {
        try {
            LoadSublevels(*root, levels, false);
        } catch (const std::exception&) {
            LogCorruptLevelFile(base + ".lvl");
        }
    }
    // The root points into this document, so it must not be used from here on.
    document.reset();
    if (!dynamicSublevelsPath.empty())
        LoadDynamicSublevels(dynamicSublevelsPath);
    // Model::SetParentUniqueId looks up its colours in this same mapper. PeekInstance may give
    // null, and the colours are then skipped.
    if (MDL::ModelManager* const models = MDL::ModelManager::PeekInstance())
        models->GetVertexColorMapper().LoadFromXML(base);
    return true;
}

// Entries are read under whatever placement the caller has set. If reading fails half way, the
// elements already added stay in the level.
void LevelXmlLoader::LoadSubFile(const std::string& path)
{
    const std::string file = LevelPathSlashed(path);
    if (!LevelFileExists(file))
        return;
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(file));
        if (const XML::Element* const root = document ? document->GetRoot() : nullptr)
            LoadEntries(*root);
    } catch (const std::exception&) {
        LogCorruptLevelFile(file);
    }
}

void LevelXmlLoader::LoadSoundEmitters(const std::string& base)
{
    const std::string file = LevelPathSlashed(base + ".snd");
    if (!LevelFileExists(file))
        return;
    SYS_LOG_DEBUG(Logger(), "LevelXmlLoader", "Loading level sounds file %s", file.c_str());
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(file));
        const XML::Element* const root = document ? document->GetRoot() : nullptr;
        for (const XML::Element* entry = root ? root->FindChild("element") : nullptr; entry;
             entry = entry->FindNextSibling("element")) {
            // Sound files go through this check instead of LoadEntries, so an entry of another
            // type is refused with a warning. It still counts as a loading step.
            LoadSoundEmitter(*entry);
            SYS::GetLoadingTracker()->Step();
        }
    } catch (const std::exception&) {
        LogCorruptLevelFile(file);
    }
}

void LevelXmlLoader::LoadSoundEmitter(const XML::Element& entry)
{
    std::string type;
    entry.GetAttribute("type", type);
    if (type != "Sound") {
        SYS_LOG_WARN(Logger(), "LevelXmlLoader", "Sound element with wrong type '%s'", type.c_str());
        return;
    }
    LoadElementEntry(entry);
}

void LevelXmlLoader::LoadEntries(const XML::Element& root)
{
    for (const XML::Element* entry = root.FindChild("element"); entry; entry = entry->FindNextSibling("element")) {
        std::string type;
        // Only "FX" is treated apart; an entry with any other type, or with none, is read as an
        // element.
        if (entry->GetAttribute("type", type) && type == "FX")
            LoadEffectEntry(*entry);
        else
            LoadElementEntry(*entry);
        SYS::GetLoadingTracker()->Step();
    }
}

// The first earlier level holding the name wins. The element returned belongs to no level, so the
// caller must either add it to one or delete it.
Element* LevelXmlLoader::TakeOverElement(const std::string& name)
{
    for (Level* earlier : earlierLevels) {
        // Agents first, then objects.
        Element* const element = earlier->FindElement(name);
        if (!element)
            continue;
        // The level that finds an element may not be the one the element names as its own, so it
        // is removed from both.
        Level* const owner = element->GetLevel();
        if (owner && owner != earlier)
            owner->RemoveElement(element);
        // Out of the world (and the physics), its level and the list.
        earlier->RemoveElement(element);
        element->SetLevel(nullptr);
        return element;
    }
    return nullptr;
}

Element* LevelXmlLoader::MakeElement(const EltDef_ABC* definition, const std::string& name)
{
    Element* const element = definition ? definition->CreateElement(name) : nullptr;
    if (element)
        element->SetVisibleFlag(true);
    return element;
}

void LevelXmlLoader::SetElementModel(Element& element, const EltDef_ABC& definition)
{
    if (!definition.GetModelDef())
        return;
    MDL::ModelManager* const models = MDL::ModelManager::PeekInstance();
    // True only when there is a model manager, which is why the two guarded calls below need no
    // null check of their own.
    const bool immediate = models && engine.GetParameters().IsTrue(Parameters::LoadModelsOnCreate);
    const bool wasSynchronous = models && models->IsSynchronousLoading();
    if (immediate)
        models->SetSynchronousLoading(true);
    element.SetModel(definition.CreateModel());
    // Puts the previous mode back instead of switching it off, so a manager that was already
    // loading synchronously stays that way.
    if (immediate)
        models->SetSynchronousLoading(wasSynchronous);
}

void LevelXmlLoader::LoadElementEntry(const XML::Element& entry)
{
    std::string name;
    if (!entry.GetAttribute("name", name))
        return;
    // Taken out of the earlier level before the class is looked at. The object is then kept only
    // if its definition is the one this entry asks for, and is otherwise replaced by a new one.
    Element* element = TakeOverElement(name);
    std::string className;
    entry.GetAttribute("class", className);
    const EltDef_ABC* const definition =
        className.empty() ? levelEngine.GetEmptyDefinition() : levelEngine.FindDefinition(className);
    if (!element) {
        element = MakeElement(definition, name);
    } else if (!element->GetDefinition() || element->GetDefinition() != definition) {
        // Also reached when the class is unknown: the old element is destroyed, MakeElement gives
        // null and the entry ends with the warning below.
        delete element;
        element = MakeElement(definition, name);
    }
    if (!element) {
        SYS_LOG_WARN(Logger(), "LevelXmlLoader", "No element made of '%s' for entry '%s'", className.c_str(),
                     name.c_str());
        return;
    }
    element->ReadFromXml(entry);
    element->SetElementName(name);
    // Carries the element from the sublevel's space into the level's: in an unrotated sublevel
    // placed at x = 100, a local x of 5 becomes 105. Outside sublevels the current transform is
    // the identity.
    element->SetMatrix(element->GetTransform().GetLocalMatrix() * currentTransform);
    // Done after ReadFromXml, so that reading the entry cannot overwrite the parent given by the
    // placement.
    if (currentParentId != 0)
        element->SetAttribute(Key::ParentUniqueId, double(currentParentId));
    // SetName receives the zone, while SetElementName above received the entry's name. An empty or
    // "Global" zone leaves the name alone.
    if (!currentZone.empty() && currentZone != "Global")
        element->SetName(currentZone);
    // An element that already has a level leaves it first, so that it is not listed in two.
    if (Level* const owner = element->GetLevel())
        owner->RemoveElement(element);
    element->SetLevel(&level);
    element->AddToLevel(level);
    element->AddToPhysicWorld();
    element->ResetHighlight();
    // The definition cannot be null here: MakeElement makes nothing without one, and a reused
    // element is kept only when its own definition is set and equal to this one.
    SetElementModel(*element, *definition);
}

void LevelXmlLoader::LoadEffectEntry(const XML::Element& entry)
{
    std::string effect;
    const XML::Element* const matrixEntry = entry.FindChild("mtx");
    if (!entry.GetAttribute("fx", effect) || !matrixEntry)
        return;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    SPM::ReadMtx4x3FromXML(matrixEntry, matrix);
    matrix = matrix * currentTransform;
    // The product can carry scale from the entry or the sublevel; this brings the axes back to
    // unit length and right angles before the effect is placed.
    matrix.GetRotation().Orthonormalize();
    if (Renderer::RenderEngine* const renderer = levelEngine.GetLinks().renderEngine)
        renderer->PlayEffectAt(effect, matrix, LevelEntryChildText(entry, "zone"));
}

void LevelXmlLoader::LoadDynamicSublevels(const std::string& path)
{
    if (path.empty())
        return;
    const std::string file = LevelPathSlashed(path);
    if (!LevelFileExists(file)) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Dynamic SubLevel does not exist : %s", file.c_str());
        return;
    }
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(file));
        if (const XML::Element* const root = document ? document->GetRoot() : nullptr) {
            // Sublevel files are named relative to the folder of the list: "a/b/list.xml" gives
            // "a/b", and a bare file name gives an empty folder. Backslashes are already
            // converted, so one separator is enough.
            const size_t slash = file.find_last_of('/');
            LoadSublevels(*root, slash == std::string::npos ? std::string() : file.substr(0, slash), true);
        }
    } catch (const std::exception&) {
        LogCorruptLevelFile(file);
    }
}

void LevelXmlLoader::ReloadDynamicSublevels(const std::string& path)
{
    ResetPlacement();
    LoadDynamicSublevels(path);
}

void LevelXmlLoader::LoadSublevels(const XML::Element& root, const std::string& directory, bool downloaded)
{
    // Drops the level's own parent identifier, so a sublevel without a UniqueId gives its elements
    // no parent.
    ResetPlacement();
    for (const XML::Element* sublevel = root.FindChild("sublevel"); sublevel;
         sublevel = sublevel->FindNextSibling("sublevel")) {
        std::string file;
        sublevel->GetAttribute("file", file);
        // Checked for dynamic lists only. A refused entry is skipped and the rest of the list
        // still loads.
        if (downloaded && !IsInsideLevelFolder(file)) {
            SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Dynamic SubLevel file refused, it leaves its folder : %s",
                          file.c_str());
            continue;
        }
        LoadSublevel(*sublevel, directory);
    }
}

void LevelXmlLoader::LoadSublevel(const XML::Element& sublevel, const std::string& directory)
{
    std::string file;
    sublevel.GetAttribute("file", file);
    sublevel.GetAttribute("name", currentSublevelName);
    currentTransform = SPM::Mtx4x3::Identity();
    if (const XML::Element* const matrixEntry = sublevel.FindChild("mtx"))
        SPM::ReadMtx4x3FromXML(matrixEntry, currentTransform);
    // A sublevel without a zone or UniqueId keeps the cleared values, not those of the sublevel
    // before it, because the placement is reset after each ".lvl" and ".cam" pair.
    if (const XML::Element* const zone = sublevel.FindChild("zone"))
        currentZone = zone->GetText();
    uint32_t id = 0;
    if (ReadSublevelUniqueId(sublevel, id))
        currentParentId = id;

    const std::string path = LevelPathSlashed(SYS::JoinPath(directory, file));
    // Only "element" entries are read from this file, so "sublevel" entries inside a sublevel are
    // not followed.
    LoadSubFile(path + ".lvl");
    if (GameRenderInterface* const render = levelEngine.GetRender()) {
        if (Camera::CameraDirector* const director = render->GetCameraDirector())
            director->LoadCAMFile(path + ".cam");
    }
    // The transform, zone and parent apply to the ".lvl" file and are still set while the ".cam"
    // file loads. Entries in the three files below are read with an identity transform, no zone
    // and no parent.
    ResetPlacement();
    LoadSubFile(path + ".agt");
    LoadSubFile(path + ".clk");
    LoadSoundEmitters(path);
}

} // namespace LSD
