#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/dev/src/spm/Mtx4x3.h"

namespace XML { class Element; }

namespace LSD {

class EltDef_ABC;
class Element;
class Level;
class LevelEngine;
class LoaderInformationInterface;

// Reads a level's files into a level: the ".lvl" file with its world file,
// header and entries, the ".agt", ".clk" and ".snd" files, the sublevels with
// their own files and ".cam" files, the dynamic sublevels and the vertex
// colours. One loader a load.
class LevelXmlLoader
{
public:
    LevelXmlLoader(Level& level, LoaderInformationInterface& engine, LevelEngine& levelEngine);

    // Elements of these levels are taken over by name, in the order added.
    void AddEarlierLevel(Level* level);
    const std::vector<Level*>& GetEarlierLevels() const { return earlierLevels; }
    void SetDynamicSublevelsPath(const std::string& path) { dynamicSublevelsPath = path; }

    // False when the ".lvl" file is missing or malformed; a corrupt one is
    // logged and its side files still load.
    bool LoadGlobalLevel(const std::string& name);
    // The "element" entries of one file; a missing file is skipped.
    void LoadSubFile(const std::string& path);
    // base + ".snd".
    void LoadSoundEmitters(const std::string& base);
    void LoadSoundEmitter(const XML::Element& entry);
    void LoadDynamicSublevels(const std::string& path);
    // For the level already loaded.
    void ReloadDynamicSublevels(const std::string& path);

    // The placement entries are read under.
    const SPM::Mtx4x3& GetCurrentTransform() const { return currentTransform; }
    const std::string& GetCurrentSublevelName() const { return currentSublevelName; }
    const std::string& GetCurrentZone() const { return currentZone; }
    uint32_t GetCurrentParentId() const { return currentParentId; }

private:
    void ResetPlacement();
    void LoadEntries(const XML::Element& root);
    void LoadElementEntry(const XML::Element& entry);
    void LoadEffectEntry(const XML::Element& entry);
    // Null when no earlier level holds the name.
    Element* TakeOverElement(const std::string& name);
    Element* MakeElement(const EltDef_ABC* definition, const std::string& name);
    void SetElementModel(Element& element, const EltDef_ABC& definition);
    // Downloaded lists may only name files inside their own folder.
    void LoadSublevels(const XML::Element& root, const std::string& directory, bool downloaded);
    void LoadSublevel(const XML::Element& sublevel, const std::string& directory);

    Level& level;
    LoaderInformationInterface& engine;
    LevelEngine& levelEngine;
    std::vector<Level*> earlierLevels;
    std::string dynamicSublevelsPath;

    SPM::Mtx4x3 currentTransform = SPM::Mtx4x3::Identity();
    std::string currentSublevelName;
    std::string currentZone;
    uint32_t currentParentId = 0;
};

} // namespace LSD
