#pragma once

#include <map>
#include <mutex>
#include <string>

#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Unicode.h"

namespace GUI {

class ParsedXML;

// Reads screen files through the multi file system and remembers them, one
// per name (letter case ignored), without keeping them alive: a file no one
// holds is collected and read again on the next Get. Owned by the window
// handler.
class XMLManager
{
public:
    XMLManager();
    virtual ~XMLManager();
    XMLManager(const XMLManager&) = delete;
    XMLManager& operator=(const XMLManager&) = delete;

    // The living file, or the file loaded now; null when it cannot be read,
    // is no XML or has a version the code cannot read.
    ParsedXML* Get(const std::string& fileName);
    // Parses without touching the cache; the result is left to the collector.
    virtual ParsedXML* Load(const std::string& fileName);
    // Forgets every name and deletes the files still alive, each once no
    // widget or script holds it any more.
    void DeleteAll();

private:
    std::mutex mutex;
    std::map<std::string, SYS::DisappearingLink, SYS::CaseInsensitiveLess> cache;
    bool parserStarted = false;
};

} // namespace GUI
