#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sys/Unicode.h"

namespace GUI {

class ParsedXML;

// Reads screen files through the multi file system and keeps them, one per
// name (letter case ignored), until DeleteAll. Owned by the window handler.
class XMLManager
{
public:
    XMLManager();
    virtual ~XMLManager();
    XMLManager(const XMLManager&) = delete;
    XMLManager& operator=(const XMLManager&) = delete;

    // The kept file, or the file loaded now; null when it cannot be read or
    // is no XML. The manager keeps what it returns.
    ParsedXML* Get(const std::string& fileName);
    // Parses without touching the cache; the caller owns the result.
    virtual ParsedXML* Load(const std::string& fileName);
    void DeleteAll();

private:
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<ParsedXML>, SYS::CaseInsensitiveLess> cache;
    bool parserStarted = false;
};

} // namespace GUI
