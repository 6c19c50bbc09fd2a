/*
 * Turns ".def" files into registered definitions. LoadDefinitions tries its places in order and
 * hands each path to LoadDefinitionFile, which asks the loader's virtual CreateElementDef for an
 * object per entry, fills it from the XML and registers it. GetRealDefinitionType reduces the many
 * type words to the few that the base loader can build. The dynamic directory is one string shared
 * by the whole process.
 */
#include "library/dev/src/lsd/DefinitionXmlLoader.h"

#include <filesystem>
#include <memory>

#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/LoaderInformationInterface.h"
#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace LSD {

namespace {

std::string& DynamicDefinitionsDirectory()
{
    static std::string directory;
    return directory;
}

std::string NormalizeDefinitionPath(const std::string& path)
{
    // The lexical step works on the text without looking at the disk, so "a/./b/../c.def" becomes
    // "a/c.def" whether or not "b" exists.
    return std::filesystem::path(SYS::MakePath(path)).lexically_normal().generic_string();
}

std::string JoinDefinitionPath(const std::string& left, const std::string& right)
{
    return NormalizeDefinitionPath(SYS::JoinPath(left, right));
}

} // namespace

DefinitionXmlLoader::~DefinitionXmlLoader() = default;

// The comparison is exact, so only the listed spellings match: "NPC" gives "Agent", "ChangeLevel"
// gives "Trigger" but "ChangeLevelTarget" gives "Object", and "AGENT" comes back unchanged.
std::string GetRealDefinitionType(const std::string& type)
{
    static const char* const agents[] = {"agent", "Agent", "NPC"};
    static const char* const objects[] = {"object",   "Object",         "ClickableObject",  "Cyclo",
                                          "SkyBox",   "Locator",        "ChangeLevelTarget", "Spawn",
                                          "DebugSpawn", "MinimapToolTip", "Sound",            "Distance",
                                          "CutSceneLauncher"};
    static const char* const triggers[] = {"trigger", "Trigger", "ChangeLevel", "CheckPoint", "Obstacle"};
    for (const char* word : agents)
        if (type == word)
            return "Agent";
    for (const char* word : objects)
        if (type == word)
            return "Object";
    for (const char* word : triggers)
        if (type == word)
            return "Trigger";
    return type;
}

// The caller owns the result. Objects and triggers share one class, so a trigger entry is built as
// an ObjectDef.
EltDef_ABC* DefinitionXmlLoader::CreateElementDef(const std::string& type)
{
    const std::string real = GetRealDefinitionType(type);
    if (real == "Agent")
        return new AgentDef(information, computations, render);
    if (real == "Object" || real == "Trigger")
        return new ObjectDef(information, computations, render);
    SYS_LOG_WARN(Logger(), "DefinitionXmlLoader", "Unknown real definition type : '%s'", real.c_str());
    return nullptr;
}

void SetDynamicDefinitionsDirectory(const std::string& directory)
{
    DynamicDefinitionsDirectory() = directory;
}

const std::string& GetDynamicDefinitionsDirectory()
{
    return DynamicDefinitionsDirectory();
}

EltDef_ABC* LoadDefinitions(DefinitionXmlLoader& loader, EltDefManager& registry, const std::string& name,
                            bool withStyleSheet)
{
    LoaderInformationInterface* const information = loader.GetLoaderInformation();
    const std::string models = information ? information->GetDataRoot("ModelsDefinitions") : std::string();
    const std::string external = information ? information->GetDataRoot("ExternalRoot") : std::string();
    // With models root "M", external root "E", dynamic directory "D" and name "a", the paths tried
    // are "M/a.def", "E/M/a.def", "D/a.def" and "a.def". A place counts only when it yields a
    // definition, so a file that exists but gives none lets the search go on.
    const std::string first = JoinDefinitionPath(models, name + ".def");
    if (EltDef_ABC* const found = LoadDefinitionFile(loader, registry, first, withStyleSheet))
        return found;
    if (!external.empty()) {
        if (EltDef_ABC* const found =
                LoadDefinitionFile(loader, registry, JoinDefinitionPath(external, first), withStyleSheet))
            return found;
    }
    if (!GetDynamicDefinitionsDirectory().empty()) {
        if (EltDef_ABC* const found = LoadDefinitionFile(
                loader, registry, JoinDefinitionPath(GetDynamicDefinitionsDirectory(), name + ".def"),
                withStyleSheet))
            return found;
    }
    return LoadDefinitionFile(loader, registry, NormalizeDefinitionPath(name + ".def"), withStyleSheet);
}

EltDef_ABC* LoadDefinitionFile(DefinitionXmlLoader& loader, EltDefManager& registry, const std::string& path,
                               bool withStyleSheet)
{
    // A missing file is normal while LoadDefinitions probes its places, so null is returned
    // without logging.
    if (!SYS::MultiFileSystem::Instance().Exists(path))
        return nullptr;
    const std::unique_ptr<XML::Document> document(
        withStyleSheet ? XML::LoadXmlWithParameters(path, XML::ParameterMap(), XML::ParsingOptions::GetDefault())
                       : XML::LoadXmlOrBinaryFile(path));
    const XML::Element* const root = document ? document->GetRoot() : nullptr;
    if (!root) {
        // The parser has logged where and why.
        SYS_LOG_ERROR(Logger(), "DefinitionXmlLoader", "The file does not exist or is corrupt : %s\nError message : %s",
                      path.c_str(), document ? "no root element" : "the file could not be read as XML");
        if (document)
            document->Release();
        return nullptr;
    }
    EltDef_ABC* last = nullptr;
    for (const XML::Element* entry = root->FindChild("def"); entry; entry = entry->FindNextSibling("def")) {
        std::string type;
        // An entry without a type, or with one the loader cannot build, is passed over and the
        // rest of the file is still read.
        if (!entry->GetAttribute("type", type) || type.empty())
            continue;
        std::unique_ptr<EltDef_ABC> definition(loader.CreateElementDef(type));
        if (!definition)
            continue;
        definition->ReadFromXml(*entry);
        // A registered definition must outlive this function, so the unique_ptr lets go of it; a
        // refused one is deleted at the end of the pass. The result follows the last entry built,
        // so a refusal there gives null.
        if (definition->Register(registry)) {
            last = definition.release();
        } else {
            last = nullptr;
        }
    }
    document->Release();
    return last;
}

} // namespace LSD
