#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Launcher {

// An INI text read as the system's profile functions read it: sections and
// keys compared without case, blanks around keys and values dropped, one
// pair of matching quotes around a value removed, lines beginning with ';'
// ignored. The first section and key of a name win.
class ProfileFile
{
public:
    using Entry = std::pair<std::string, std::string>;
    struct Section
    {
        std::string name;
        std::vector<Entry> entries;
    };

    void Parse(const std::string& text);
    bool Load(const std::string& path);
    bool Save(const std::string& path) const;
    std::string ToText() const;

    bool Get(const std::string& section, const std::string& key, std::string& value) const;
    // The section's entries in file order; empty when it is missing.
    std::vector<Entry> GetSection(const std::string& section) const;
    // Replaces the key's value, or adds the key (and the section).
    void Set(const std::string& section, const std::string& key, const std::string& value);

private:
    std::vector<Section> sections;
};

// Reads a file's text; false when there is none.
using ProfileReader = std::function<bool(const std::string& path, std::string& text)>;
bool ReadProfileText(const std::string& path, std::string& text);
// Files held in memory, by path.
ProfileReader MemoryProfileReader(const std::map<std::string, std::string>& files);

// The key of the file or, when empty or missing, of the files that its
// [Include] section names (each relative to the including file's folder),
// searched in order and recursively; the first non-empty value wins. A
// value is cut to 259 characters. An include that leads back to a file
// being searched is skipped with a warning, and includes go at most 16
// files deep.
std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& file,
                              const ProfileReader& reader = ReadProfileText);

} // namespace Launcher
