/*
 * Loads element definitions by name, trying the search directories from front to back until one
 * yields a definition. A missing, unreadable or empty file just moves the search on.
 */
#include "library/dev/src/sys/ArchiveSerialization.h"

#include "library/dev/src/phy/ElementDefSerializer.h"

#include "library/dev/src/phy/DefinitionSerialization.h"
#include "library/dev/src/phy/PhyLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"

namespace PHY {

namespace {
}

// Removing first keeps entries unique: with a, b stored, adding b gives b, a.
void ElementDefSerializer::AddSearchDirectory(const std::string& directory)
{
    directories.remove(directory);
    directories.push_front(directory);
}

ElementDef* ElementDefSerializer::Load(const std::string& name)
{
    const std::string fileName = name + ".phy";
    for (const std::string& directory : directories) {
        const std::string path = SYS::JoinPath(directory, fileName);
        // Recorded before the existence check, so after a failed search it names the last
        // candidate, even one that does not exist.
        lastPath = path;
        if (!SYS::MultiFileSystem::Instance().Exists(path))
            continue;
        SYS::IArchive archive(path);
        ElementDef* definition = nullptr;
        Detail::LoadedObjects loaded;
        if (!archive.Load(definition, "ElementDef"))
            continue;
        if (!definition) {
            SYS_LOG_ERROR(logger, "ElementDefSerializer", "No element definition in '%s'", path.c_str());
            continue;
        }
        loaded.Keep();
        return definition;
    }
    return new ElementDef;
}

} // namespace PHY
