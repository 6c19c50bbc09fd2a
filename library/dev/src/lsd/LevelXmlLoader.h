#pragma once

#include <set>
#include <string>

namespace XML { class Element; }

namespace LSD {

class Level;
class LevelEngine;
class LoaderInformationInterface;

// Reads a level's files into a level: the ".lvl" file with its world file,
// header, element and effect entries, and dynamic-sublevel files.
class LevelXmlLoader
{
public:
    LevelXmlLoader(Level& level, LoaderInformationInterface& engine, LevelEngine& levelEngine);

    void AddEarlierLevel(Level* level) { earlierLevels.insert(level); }
    const std::set<Level*>& GetEarlierLevels() const { return earlierLevels; }
    void SetDynamicSublevelsPath(const std::string& path) { dynamicSublevelsPath = path; }

    // False when the ".lvl" file is missing or malformed.
    bool LoadGlobalLevel(const std::string& name);
    void LoadDynamicSublevels(const std::string& path);

private:
    void LoadEntries(const XML::Element& root);
    void LoadElementEntry(const XML::Element& entry);
    void LoadEffectEntry(const XML::Element& entry);
    // Downloaded lists may only name files inside their own folder.
    void LoadSublevels(const XML::Element& root, const std::string& directory, bool downloaded);

    Level& level;
    LoaderInformationInterface& engine;
    LevelEngine& levelEngine;
    std::set<Level*> earlierLevels;
    std::string dynamicSublevelsPath;
};

} // namespace LSD
