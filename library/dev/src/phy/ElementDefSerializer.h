#pragma once

#include <list>
#include <string>

#include "library/dev/src/sys/Singleton.h"

namespace PHY {

class ElementDef;

// Finds ".phy" files by name in an ordered list of directories, the one
// added last first.
class ElementDefSerializer : public SYS::Singleton<ElementDefSerializer>
{
public:
    // Moves the directory to the front (it appears once).
    void AddSearchDirectory(const std::string& directory);
    // The definition of the first directory whose file loads; a new empty
    // definition when none does. Never null; the caller owns it.
    ElementDef* Load(const std::string& name);

    const std::list<std::string>& GetSearchDirectories() const { return directories; }
    // The full path of the file tried last.
    const std::string& GetLastPath() const { return lastPath; }

private:
    friend class SYS::Singleton<ElementDefSerializer>;
    ElementDefSerializer() = default;

    std::list<std::string> directories;
    std::string lastPath;
};

} // namespace PHY
