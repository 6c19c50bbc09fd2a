/*
 * Loads screen files and remembers them by name through links that do not keep them alive. Get
 * looks in the cache, otherwise calls Load and records the result; Load opens, parses and checks
 * the version before it builds a ParsedXML. The mutex guards the cache alone, so loading and
 * deleting happen outside it.
 */
#include "library/dev/src/gui/XMLManager.h"

#include <vector>

#include "library/dev/src/gui/GUI_Version.h"
#include "library/dev/src/gui/GuiLog.h"
#include "library/dev/src/gui/ParsedXML.h"
#include "library/dev/src/gui/XMLVocabulary.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Profiler.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"
#include "library/dev/src/xml/Parser.h"

namespace GUI {

// If the parser does not start, Load returns null for every name and the destructor skips
// Terminate.
XMLManager::XMLManager() : parserStarted(XML::Initialize()) {}

XMLManager::~XMLManager()
{
    DeleteAll();
    if (parserStarted)
        XML::Terminate();
}

ParsedXML* XMLManager::Get(const std::string& fileName)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = cache.find(fileName);
        // A name may still be listed after its file was collected; the link then yields null and
        // the file is loaded again into the same entry.
        if (found != cache.end())
            if (ParsedXML* const alive = found->second.Get<ParsedXML>())
                return alive;
    }
    // Not under the lock: a load may take long and may load other files.
    ParsedXML* const loaded = Load(fileName);
    // A failure is not recorded, so the next Get tries the file again.
    if (!loaded)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    // A load of the same name that ended meanwhile is replaced: its callers
    // hold their own file.
    cache[fileName].Reset(loaded);
    return loaded;
}

ParsedXML* XMLManager::Load(const std::string& fileName)
{
    const SYS::LoadingTimeProfiler profiler("Loading xml " + fileName);
    if (fileName.empty() || !parserStarted)
        return nullptr;
    const std::unique_ptr<SYS_MemFile> file(SYS::MultiFileSystem::Instance().OpenReadOnlyMem(fileName));
    if (!file) {
        SYS_LOG_ERROR(logger, "XMLManager", "The file does not exist or is corrupt : %s; Error message : %s",
                      fileName.c_str(), "cannot open the file");
        return nullptr;
    }
    // A successful load makes two steps, one that fails on parsing or version makes one, and a
    // missing file none.
    SYS::GetLoadingTracker()->Step();
    const char* const data = file->GetData();
    std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(data, data ? file->GetSize() : 0));
    if (!document || !document->GetRoot()) {
        SYS_LOG_ERROR(logger, "XMLManager", "The file does not exist or is corrupt : %s; Error message : %s",
                      fileName.c_str(), "not a well-formed XML document");
        return nullptr;
    }
    std::string fileVersion;
    document->GetRoot()->GetAttribute("version", fileVersion);
    if (!GUI_Version(XMLVocabulary::Get().screenFileVersion, fileVersion).IsCorrectVersion(fileName)) {
        SYS_LOG_ERROR(logger, "XMLManager", "XMLManager::Load( %s); version.IsCorrectVersion failed => GUI::ParsedXML = NULL!!!",
                      fileName.c_str());
        return nullptr;
    }
    SYS::GetLoadingTracker()->Step();
    // Until here the unique_ptr frees the document on each early return; now the ParsedXML takes
    // it over.
    return new ParsedXML(fileName, document.release());
}

void XMLManager::DeleteAll()
{
    // Gathered under the lock but deleted after it: the mutex is not recursive, so a deletion that
    // led back into Get would otherwise deadlock.
    std::vector<ParsedXML*> alive;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : cache) {
            if (ParsedXML* const parsed = entry.second.Get<ParsedXML>())
                alive.push_back(parsed);
            // Links to an object deleted by hand are not cleared by the collector.
            entry.second.Reset();
        }
        cache.clear();
    }
    // Widgets and scripts may still hold a file: it goes with the last of them.
    for (ParsedXML* const parsed : alive)
        parsed->DeleteWhenUnheld();
}

} // namespace GUI
