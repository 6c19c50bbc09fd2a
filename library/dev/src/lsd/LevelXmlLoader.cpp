#include "lsd/LevelXmlLoader.h"

#include <exception>
#include <memory>

#include "lsd/Element.h"
#include "lsd/Level.h"
#include "lsd/LevelEngine.h"
#include "lsd/LoaderInformationInterface.h"
#include "lsd/LsdLog.h"
#include "renderer/RenderEngine.h"
#include "spm/MathsXml.h"
#include "spm/Mtx4x3.h"
#include "sys/DiskFileSystem.h"
#include "sys/MultiFileSystem.h"
#include "sys/SystemInit.h"
#include "xml/Document.h"
#include "xml/LoadXmlOrBinaryFile.h"

namespace LSD {

namespace {

std::string LevelPathSlashed(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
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
    const bool absolute = !slashed.empty() && (slashed[0] == '/' || (slashed.size() > 1 && slashed[1] == ':'));
    return !absolute && slashed.find("..") == std::string::npos;
}

} // namespace

LevelXmlLoader::LevelXmlLoader(Level& level, LoaderInformationInterface& engine, LevelEngine& levelEngine)
    : level(level), engine(engine), levelEngine(levelEngine)
{
}

bool LevelXmlLoader::LoadGlobalLevel(const std::string& name)
{
    const std::string base = LevelPathSlashed(SYS::JoinPath(engine.GetDataRoot("Levels"), name));
    SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
    if (!files.Exists(base + ".lvl")) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Requested level does not exist : '%s'", base.c_str());
        return false;
    }
    std::unique_ptr<XML::Document> document;
    const XML::Element* root = nullptr;
    try {
        document.reset(XML::LoadXmlOrBinaryFile(base + ".lvl"));
        if (!document) {
            SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Requested level is malformed : '%s'", base.c_str());
            return false;
        }
        root = document->GetRoot();
    } catch (const std::exception&) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "%s", ("The file " + base + ".lvl" + " is probably corrupt").c_str());
        root = nullptr;
    }

    std::string world;
    if (files.Exists(base + ".wld")) {
        world = base + ".wld";
    } else if (const XML::Element* const worldEntry = root ? root->FindChild("world") : nullptr) {
        worldEntry->GetAttribute("file", world);
    }
    if (Renderer::RenderEngine* const renderer = levelEngine.GetLinks().renderEngine)
        renderer->SetWorld(world);

    if (root) {
        std::string format;
        level.SetVersion(root->GetAttribute("format", format) ? float(AttributeStrToR64(format)) : 0.0f);
        ReadAttributesToAttributeHolder(*root, level);
        LoadEntries(*root);
    }
    if (!dynamicSublevelsPath.empty())
        LoadDynamicSublevels(dynamicSublevelsPath);
    return true;
}

void LevelXmlLoader::LoadEntries(const XML::Element& root)
{
    for (const XML::Element* entry = root.FindChild("element"); entry; entry = entry->FindNextSibling("element")) {
        std::string type;
        if (entry->GetAttribute("type", type) && type == "FX")
            LoadEffectEntry(*entry);
        else
            LoadElementEntry(*entry);
        SYS::GetLoadingTracker()->Step();
    }
}

void LevelXmlLoader::LoadElementEntry(const XML::Element& entry)
{
    std::string name;
    if (!entry.GetAttribute("name", name))
        return;
    std::string className;
    entry.GetAttribute("class", className);
    if (className.empty())
        levelEngine.InitializeWithoutFile(className);
    Element* const element = levelEngine.CreateElement(className, name, true);
    if (!element) {
        SYS_LOG_WARN(Logger(), "LevelXmlLoader", "No definition '%s' for element '%s'", className.c_str(),
                     name.c_str());
        return;
    }
    element->ReadFromXml(entry);
    element->SetElementName(name);
}

void LevelXmlLoader::LoadEffectEntry(const XML::Element& entry)
{
    std::string effect;
    const XML::Element* const matrixEntry = entry.FindChild("mtx");
    if (!entry.GetAttribute("fx", effect) || !matrixEntry)
        return;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    SPM::ReadMtx4x3FromXML(matrixEntry, matrix);
    if (Renderer::RenderEngine* const renderer = levelEngine.GetLinks().renderEngine)
        renderer->PlayEffectAt(effect, matrix, LevelEntryChildText(entry, "zone"));
}

void LevelXmlLoader::LoadDynamicSublevels(const std::string& path)
{
    const std::string file = LevelPathSlashed(path);
    if (!SYS::MultiFileSystem::Instance().Exists(file)) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Dynamic SubLevel does not exist : %s", file.c_str());
        return;
    }
    try {
        const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(file));
        if (const XML::Element* const root = document ? document->GetRoot() : nullptr) {
            const size_t slash = file.find_last_of('/');
            LoadSublevels(*root, slash == std::string::npos ? std::string() : file.substr(0, slash), true);
        }
    } catch (const std::exception&) {
        SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "%s", ("The file " + file + " is probably corrupt").c_str());
    }
}

void LevelXmlLoader::LoadSublevels(const XML::Element& root, const std::string& directory, bool downloaded)
{
    for (const XML::Element* sublevel = root.FindChild("sublevel"); sublevel;
         sublevel = sublevel->FindNextSibling("sublevel")) {
        std::string file;
        sublevel->GetAttribute("file", file);
        if (downloaded && !IsInsideLevelFolder(file)) {
            SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "Dynamic SubLevel file refused, it leaves its folder : %s",
                          file.c_str());
            continue;
        }
        const std::string path = LevelPathSlashed(SYS::JoinPath(directory, file)) + ".lvl";
        if (!SYS::MultiFileSystem::Instance().Exists(path))
            continue;
        try {
            const std::unique_ptr<XML::Document> document(XML::LoadXmlOrBinaryFile(path));
            if (const XML::Element* const subRoot = document ? document->GetRoot() : nullptr)
                LoadEntries(*subRoot);
        } catch (const std::exception&) {
            SYS_LOG_ERROR(Logger(), "LevelXmlLoader", "%s", ("The file " + path + " is probably corrupt").c_str());
        }
    }
}

} // namespace LSD
