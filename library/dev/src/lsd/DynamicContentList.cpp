/*
 * Turns a parsed content list into downloads, cache clean-up and calls for the main loop.
 * FetchPass records what each wanted file must look like and queues those whose cached copy does
 * not match; CleanUpPass deletes regular files that were not recorded; ApplyPass walks the list
 * again in document order, waiting for files before it goes on to the entries after them. Store
 * takes downloaded bytes and shares the expectations and the refused names with the passes under
 * one mutex. FetchPass has to come first: Store refuses a name without an expectation, and
 * CleanUpPass treats what was not recorded as stale.
 */
#include "library/dev/src/lsd/DynamicContentList.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "library/dev/src/lsd/LsdLog.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/sys/Md5.h"
#include "library/dev/src/xml/Document.h"

namespace LSD {

namespace {

namespace fs = std::filesystem;

std::string ContentAttribute(const XML::Element& entry, const std::string& name)
{
    std::string value;
    entry.GetAttribute(name, value);
    return value;
}

// Both letter cases are taken, so 'b' and 'B' give 11.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool IsRegularFile(const fs::path& path)
{
    // symlink_status looks at the link itself, so a link to a regular file is not regular here. A
    // failed query gives another type and ends as false.
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// Whatever the name holds, but never a directory.
void RemoveCachedEntry(const fs::path& path)
{
    std::error_code error;
    const fs::file_type type = fs::symlink_status(path, error).type();
    // A type of none means the status could not be read, and nothing is removed then. For a link
    // the link itself goes, not its target.
    if (type != fs::file_type::not_found && type != fs::file_type::directory && type != fs::file_type::none)
        fs::remove(path, error);
}

std::string TextureRelativeName(const XML::Element& entry)
{
    return ContentAttribute(entry, "path") + "/" + ContentAttribute(entry, "name");
}

// Shared by all lists of the process, which each have their own mutex, so it has to be atomic to
// give every temporary file its own number.
std::atomic<uint32_t> incomingCounter{0};

} // namespace

// The document is held by reference and walked by FetchPass and ApplyPass, so it has to outlive
// this object. With textures under "a" and "b", the preference "a" clears fetchAllTextures, while
// "c" leaves it true.
DynamicContentList::DynamicContentList(const XML::Element& root, const std::string& cacheDirectory,
                                       const std::string& preferredTexturePath)
    : root(root), cache(cacheDirectory), preferredTexturePath(preferredTexturePath)
{
    for (const XML::Element* entry = root.GetFirstChild(); entry; entry = entry->GetNextSibling())
        if (entry->IsNamed("texture") && ContentAttribute(*entry, "path") == preferredTexturePath)
            fetchAllTextures = false;
}

// The search for ".." covers the whole text, so "a..b" is refused too. "C:x" falls to the drive
// test; an empty name passes.
void DynamicContentList::CheckName(const std::string& name)
{
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    const bool drive = name.size() >= 2 && name[1] == ':';
    if (name.find("..") != std::string::npos || absolute || drive)
        throw std::runtime_error("Invalid Dynamic Content");
}

uint32_t DynamicContentList::ParseLength(const std::string& text)
{
    // Ten digits are enough for 4294967295 and keep the 64-bit sum from overflowing. "4294967296"
    // gets past this test and becomes 0 at the end.
    if (text.empty() || text.size() > 10)
        return 0;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value > 0xFFFFFFFFu ? 0 : static_cast<uint32_t>(value);
}

bool DynamicContentList::MatchesDigest(const uint8_t* data, std::size_t size, const std::string& md5)
{
    // The loop below reads characters 0 to 31, so a shorter text has to be turned away first.
    if (md5.size() < 32)
        return false;
    SYS::Md5Context context;
    SYS::Md5Init(context);
    SYS::Md5Update(context, data, size);
    uint8_t digest[16];
    SYS::Md5Final(context, digest);
    // Characters 2i and 2i + 1 make byte i, high half first: "a3" gives 10 * 16 + 3 = 163.
    for (std::size_t i = 0; i < 16; ++i)
        if (digest[i] != static_cast<uint8_t>(HexDigit(md5[2 * i]) * 16 + HexDigit(md5[2 * i + 1])))
            return false;
    return true;
}

bool DynamicContentList::IsUpToDate(const std::string& path, const Expectation& expectation)
{
    if (expectation.length == 0 || !IsRegularFile(path))
        return false;
    std::error_code error;
    // Compared before anything is read, so a copy of the wrong size costs no digest.
    if (fs::file_size(path, error) != expectation.length || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    SYS::ByteBuffer bytes(expectation.length);
    // A file that became shorter since the size test fails the read and counts as out of date.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    return MatchesDigest(bytes.data(), bytes.size(), expectation.md5);
}

std::string DynamicContentList::LocalPath(const std::string& relativeName) const
{
    // Normalised as text, without asking the disk: "a/./b" and "a/b" give one string. CleanUpPass
    // compares such strings with the paths of its walk, so both sides need the same form.
    return (fs::path(cache) / relativeName).lexically_normal().string();
}

bool DynamicContentList::IsSelectedTexture(const XML::Element& entry) const
{
    return fetchAllTextures || ContentAttribute(entry, "path") == preferredTexturePath;
}

bool DynamicContentList::FetchPass(DynamicContentSite& site)
{
    // No entry has to name "main.xml"; without this line CleanUpPass would delete it.
    expected.insert(LocalPath("main.xml"));
    for (const char* const kind : {"texture", "file"}) {
        const bool textures = std::string(kind) == "texture";
        for (const XML::Element* entry = root.GetFirstChild(); entry; entry = entry->GetNextSibling()) {
            if (!entry->IsNamed(kind) || (textures && !IsSelectedTexture(*entry)))
                continue;
            const std::string relative = textures ? TextureRelativeName(*entry) : ContentAttribute(*entry, "name");
            // Checked before the name becomes a path that RemoveCachedEntry may delete.
            CheckName(relative);
            const std::string local = LocalPath(relative);
            expected.insert(local);
            Expectation expectation{ParseLength(ContentAttribute(*entry, "len")), ContentAttribute(*entry, "md5")};
            {
                // Recorded before Fetch, because Store may run on another thread as soon as the
                // download is queued. Erasing the old refusal lets ApplyPass wait for the name
                // again.
                std::lock_guard<std::mutex> guard(expectationsMutex);
                expectations[relative] = expectation;
                refused.erase(relative);
            }
            if (IsUpToDate(local, expectation))
                continue;
            // WaitFor takes any regular file of this name as arrived, so an outdated copy has to
            // go before the new one is requested.
            RemoveCachedEntry(local);
            if (site.IsStopping())
                return false;
            site.Fetch(relative);
        }
    }
    return true;
}

void DynamicContentList::CleanUpPass()
{
    std::error_code error;
    if (!fs::is_directory(cache, error))
        return;
    // Collected first and deleted after the walk, so the iterator does not run over a directory
    // that is being changed.
    std::vector<fs::path> stale;
    // Directory links are not entered; link entries are only looked at.
    for (fs::recursive_directory_iterator it(cache, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // The link test comes first because is_regular_file follows links.
        if (it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        if (!expected.count(it->path().lexically_normal().string()))
            stale.push_back(it->path());
    }
    for (const fs::path& path : stale)
        fs::remove(path, error);
    // Another clean-up needs another FetchPass before it: against the empty set, "main.xml" too
    // would be stale.
    expected.clear();
}

bool DynamicContentList::IsRefused(const std::string& relativeName) const
{
    std::lock_guard<std::mutex> guard(expectationsMutex);
    return refused.count(relativeName) != 0;
}

bool DynamicContentList::Store(const std::string& relativeName, const uint8_t* data, std::size_t size)
{
    // Held to the end, disk work included: stores of one list run one after the other, and
    // IsRefused waits meanwhile.
    std::lock_guard<std::mutex> guard(expectationsMutex);
    const auto found = expectations.find(relativeName);
    if (found == expectations.end() || found->second.length == 0 || size != found->second.length ||
        !MatchesDigest(data, size, found->second.md5)) {
        SYS_LOG_ERROR(Logger(), "DynamicContentManager",
                      "Dynamic content file %s does not match its size or digest, deleted", relativeName.c_str());
        // WaitFor looks for this entry. Without it ApplyPass would go on waiting for a file that
        // is not coming.
        refused.insert(relativeName);
        return false;
    }
    const fs::path local = LocalPath(relativeName);
    // Beside the cache, not in it: the clean-up walk may run meanwhile.
    const fs::path cachePath = fs::path(cache).lexically_normal();
    // For the cache "data/dyn" this is "data/dyn.incoming".
    const fs::path incoming = cachePath.parent_path() / (cachePath.filename().string() + ".incoming");
    fs::create_directories(incoming);
    fs::create_directories(local.parent_path());
    const fs::path temporary = incoming / (std::to_string(++incomingCounter) + ".part");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            out.close();
            std::error_code error;
            fs::remove(temporary, error);
            refused.insert(relativeName);
            SYS_LOG_ERROR(Logger(), "DynamicContentManager", "Cannot write dynamic content file %s",
                          relativeName.c_str());
            return false;
        }
    }
    // The rename brings the file into the cache in one step, so WaitFor does not see it while it
    // is being written.
    std::error_code error;
    // A link in the way is replaced, never written through.
    fs::rename(temporary, local, error);
    if (error) {
        fs::remove(temporary, error);
        refused.insert(relativeName);
        SYS_LOG_ERROR(Logger(), "DynamicContentManager", "Cannot write dynamic content file %s",
                      relativeName.c_str());
        return false;
    }
    return true;
}

bool DynamicContentList::WaitFor(DynamicContentSite& site, const std::string& relativeName, bool& present)
{
    const std::string local = LocalPath(relativeName);
    // Looks before it waits, so a file already cached or already refused needs no signal. A signal
    // does not tell which download ended, so both tests run again after it.
    for (;;) {
        if (IsRegularFile(local)) {
            present = true;
            return true;
        }
        if (IsRefused(relativeName)) {
            present = false;
            // True all the same: a refused file does not hold up the entries after it.
            return true;
        }
        if (!site.WaitForSignal() || site.IsStopping())
            return false;
    }
}

bool DynamicContentList::ApplyPass(DynamicContentSite& site)
{
    using Call = DynamicContentSite::Call;
    for (const XML::Element* entry = root.GetFirstChild(); entry; entry = entry->GetNextSibling()) {
        if (site.IsStopping())
            return false;
        const std::string name = ContentAttribute(*entry, "name");
        bool present = false;
        if (entry->IsNamed("file")) {
            CheckName(name);
            if (!WaitFor(site, name, present))
                return false;
        } else if (entry->IsNamed("texture")) {
            // FetchPass did not request textures of other paths when one has the preferred path;
            // waiting for one could last until a stop.
            if (fetchAllTextures || ContentAttribute(*entry, "path") != preferredTexturePath)
                continue;
            const std::string relative = TextureRelativeName(*entry);
            CheckName(relative);
            if (!WaitFor(site, relative, present))
                return false;
        } else if (entry->IsNamed("path")) {
            CheckName(name);
            const std::string folder = LocalPath(name);
            // The folder is made here because no listed file need have created it before the
            // search path is added.
            fs::create_directories(folder);
            if (!site.WaitForEngine())
                return false;
            site.Post(Call{Call::AddSearchPath, ContentAttribute(*entry, "kind"), folder});
        } else if (entry->IsNamed("sublevels")) {
            // This entry neither fetches nor awaits its file. A "file" entry of the same name has
            // to stand earlier in the document for that.
            CheckName(name);
            if (!site.WaitForEngine())
                return false;
            site.Post(Call{Call::SetDynamicSublevels, ContentAttribute(*entry, "for"), LocalPath(name)});
        } else if (entry->IsNamed("addproperties")) {
            CheckName(name);
            if (!site.WaitForEngine())
                return false;
            site.RecordPropertyFile(LocalPath(name));
            site.Post(Call{Call::AddDynamicProperties, LocalPath(name), std::string()});
        } else if (entry->IsNamed("items")) {
            CheckName(name);
            if (!site.WaitForEngine())
                return false;
            site.Post(Call{Call::AddItems, LocalPath(name), std::string()});
        }
    }
    return true;
}

} // namespace LSD
