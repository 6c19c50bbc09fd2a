/*
 * Parses INI text into ordered sections, edits it and writes it back, and looks up keys across
 * files that include one another. A ProfileFile works purely in memory between Load and Save;
 * comments and blank lines are not kept, so saving a loaded file drops them. ReadProfileString
 * uses a fresh ProfileFile for each file it visits and gets the text through a ProfileReader, so
 * the same search runs on disk or on a map.
 */
#include "launcher/src/ProfileFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <strings.h>

#include "launcher/src/LauncherLog.h"

namespace Launcher {

namespace {

constexpr std::size_t kValueCharacters = 259;
// The [Include] section is read into 1024 characters, entries ended by a zero.
constexpr std::size_t kIncludeCharacters = 1022;
constexpr int kMaxIncludeDepth = 16;

// Dropping '\r' as well lets files with "\r\n" line ends parse like those with "\n". Text made of
// blanks only becomes empty.
std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Only the outer pair goes, and both ends must be the same character. A lone quote is shorter than
// two characters and stays.
std::string Unquote(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// "dir/a.ini" gives "dir" and "a.ini" gives ".". "/a.ini" gives an empty text, which still works
// because the caller appends "/".
std::string FolderOf(const std::string& file)
{
    const std::size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// Searches depth first: the file itself, then its includes in order. The searching list holds only
// the files on the way down to this one, so two branches may include the same file and only a loop
// is refused. On false, value may have been overwritten and must not be used.
bool Search(const std::string& section, const std::string& key, const std::string& file,
            const ProfileReader& reader, std::vector<std::string>& searching, std::string& value)
{
    // Normalizing makes "a/./b.ini" and "a/x/../b.ini" both "a/b.ini". Without it, a loop through
    // ".." would be spelled differently at each level and escape the comparison.
    const std::string normal = std::filesystem::path(file).lexically_normal().string();
    if (std::find(searching.begin(), searching.end(), normal) != searching.end()) {
        Log("WARN: [Include] \"%s\" leads back to a file being searched: skipped\n", file.c_str());
        return false;
    }
    if (searching.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
        Log("WARN: [Include] \"%s\" is more than %d files deep: skipped\n", file.c_str(), kMaxIncludeDepth);
        return false;
    }
    std::string text;
    if (!reader(file, text))
        return false;
    ProfileFile profile;
    profile.Parse(text);
    if (profile.Get(section, key, value) && !value.empty()) {
        if (value.size() > kValueCharacters)
            value.resize(kValueCharacters);
        return true;
    }
    searching.push_back(normal);
    std::size_t used = 0;
    bool found = false;
    for (const ProfileFile::Entry& entry : profile.GetSection("Include")) {
        // Counts an entry as name, '=', value and closing zero: "File=base.ini" takes 4 + 1 + 8 +
        // 1 = 14. The entry that passes the limit and those after it are ignored, not cut.
        used += entry.first.size() + 1 + entry.second.size() + 1;
        if (used > kIncludeCharacters)
            break;
        if (Search(section, key, FolderOf(file) + "/" + entry.second, reader, searching, value)) {
            found = true;
            break;
        }
    }
    // The loop is left by break, not return, so that this entry is removed on success as well.
    searching.pop_back();
    return found;
}

} // namespace

// Replaces whatever was held before. Lines ahead of the first section and lines without '=' are
// dropped.
void ProfileFile::Parse(const std::string& text)
{
    sections.clear();
    std::istringstream lines(text);
    std::string line;
    Section* current = nullptr;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name.
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            current = nullptr;
            // A repeated section continues the earlier one, so a name occurs once in the list and
            // its entries keep their file order.
            for (Section& s : sections)
                if (SameName(s.name, name))
                    current = &s;
            if (!current) {
                sections.push_back(Section{name, {}});
                // Adding a section may move the others in memory, so the pointer is taken anew
                // after the push.
                current = &sections.back();
            }
            continue;
        }
        const std::size_t equal = line.find('=');
        if (!current || equal == std::string::npos)
            continue;
        // The first '=' separates, so "a=b=c" gives the key "a" with the value "b=c". Repeated
        // keys are all kept; Get returns the first.
        current->entries.emplace_back(Trim(line.substr(0, equal)), Unquote(Trim(line.substr(equal + 1))));
    }
}

bool ProfileFile::Load(const std::string& path)
{
    std::string text;
    if (!ReadProfileText(path, text))
        return false;
    Parse(text);
    return true;
}

std::string ProfileFile::ToText() const
{
    std::string text;
    for (const Section& s : sections) {
        text += "[" + s.name + "]\n";
        for (const Entry& e : s.entries)
            text += e.first + "=" + e.second + "\n";
    }
    return text;
}

bool ProfileFile::Save(const std::string& path) const
{
    // The text goes to a neighbouring file that then replaces the target by rename, so a failed
    // write leaves the old file as it was.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << ToText();
        if (!out.flush())
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

bool ProfileFile::Get(const std::string& section, const std::string& key, std::string& value) const
{
    for (const Section& s : sections) {
        if (!SameName(s.name, section))
            continue;
        for (const Entry& e : s.entries) {
            if (SameName(e.first, key)) {
                value = e.second;
                return true;
            }
        }
    }
    return false;
}

std::vector<ProfileFile::Entry> ProfileFile::GetSection(const std::string& section) const
{
    for (const Section& s : sections)
        if (SameName(s.name, section))
            return s.entries;
    return {};
}

// Changes the first match, the same entry Get returns; later duplicates stay untouched.
void ProfileFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    for (Section& s : sections) {
        if (!SameName(s.name, section))
            continue;
        for (Entry& e : s.entries) {
            if (SameName(e.first, key)) {
                e.second = value;
                return;
            }
        }
        s.entries.emplace_back(key, value);
        return;
    }
    sections.push_back(Section{section, {Entry(key, value)}});
}

bool ReadProfileText(const std::string& path, std::string& text)
{
    std::error_code error;
    // On Linux a folder can be opened as a stream too, so the kind of file is checked first.
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    return true;
}

// The reader keeps a reference, so the map must outlive it. Paths must match exactly as Search
// builds them: "a.ini" including "b.ini" asks for "./b.ini".
ProfileReader MemoryProfileReader(const std::map<std::string, std::string>& files)
{
    return [&files](const std::string& path, std::string& text) {
        const auto found = files.find(path);
        if (found == files.end())
            return false;
        text = found->second;
        return true;
    };
}

std::string ReadProfileString(const std::string& section, const std::string& key, const std::string& file,
                              const ProfileReader& reader)
{
    std::vector<std::string> searching;
    std::string value;
    return Search(section, key, file, reader, searching, value) ? value : std::string();
}

} // namespace Launcher
