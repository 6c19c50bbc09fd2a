/*
 * Turns a requested path into the one under which a file exists, then forwards the call to the
 * file system responsible for it. FindFile builds candidates from search roots and languages and
 * tests them with ExistingCandidate; Resolve picks the disk, a mount or the default file system
 * and says how much prefix to remove. Apart from IsWritable, the file operations start with
 * FindFile and resolve its result again. Earlier search roots and later languages win, so the
 * order of the setup calls matters. Mounts are owned here and deleted by Reset; the default file
 * system is not.
 */
#include "library/dev/src/sys/MultiFileSystem.h"

#include <cctype>

#include "library/dev/src/sys/DiskFileSystem.h"

namespace SYS {

namespace {

bool IsDrive(const std::string& element)
{
    return element.size() == 2 && std::isalpha(static_cast<unsigned char>(element[0])) && element[1] == ':';
}

bool BeginsWithDrive(const std::string& path)
{
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Plain text comparison without regard to path elements: "data" also matches "database/x", and an
// empty prefix matches everything. The caller must keep from within the text, or the unsigned
// subtraction wraps.
bool BeginsWith(const std::string& text, std::string::size_type from, const std::string& prefix)
{
    return text.size() - from >= prefix.size() && text.compare(from, prefix.size(), prefix) == 0;
}

// Directory normalisation of the data paths: "." elements go unless first or
// last; an element followed by ".." goes with it unless it is ".", ".." or a
// drive; what becomes empty is ".".
std::string NormaliseDirectory(const std::string& directory)
{
    // Empty stays empty rather than becoming ".", so a bare file name does not turn into "./name".
    if (directory.empty())
        return directory;
    // The root ("/", or a drive with its separator) is kept as it stands.
    std::string root;
    if (directory[0] == '/')
        root = "/";
    else if (BeginsWithDrive(directory) && directory.size() > 2 && directory[2] == '/')
        root = directory.substr(0, 3);
    std::vector<std::string> elements;
    std::string::size_type start = root.size();
    while (start <= directory.size()) {
        std::string::size_type end = directory.find('/', start);
        if (end == std::string::npos)
            end = directory.size();
        // Doubled and trailing slashes produce empty elements, which are dropped here.
        if (end > start)
            elements.push_back(directory.substr(start, end - start));
        start = end + 1;
    }

    std::vector<std::string> kept;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string& element = elements[i];
        if (element == "." && i != 0 && i + 1 != elements.size())
            continue;
        // With "a/b/../c", b is removed when ".." arrives, giving "a/c". A leading ".." has
        // nothing to cancel and stays, which keeps mount paths recognisable.
        if (element == ".." && !kept.empty() && kept.back() != "." && kept.back() != ".." && !IsDrive(kept.back())) {
            kept.pop_back();
            continue;
        }
        kept.push_back(element);
    }

    std::string normal = root;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The root already ends in its separator, so the first element gets none.
        if (i > 0)
            normal += '/';
        normal += kept[i];
    }
    // Reached when everything cancels out, as in "a/..".
    if (normal.empty())
        return ".";
    return normal;
}

} // namespace

MultiFileSystem::MultiFileSystem() : languages(1) {}

MultiFileSystem::~MultiFileSystem()
{
    Reset();
}

MultiFileSystem& MultiFileSystem::Instance()
{
    static MultiFileSystem instance;
    return instance;
}

SYS_FileSystem* MultiFileSystem::DiskFileSystem() const
{
    return GetDiskFileSystem();
}

SYS_FileSystem* MultiFileSystem::DefaultFileSystem() const
{
    // Before the system initialisation names one, the disk serves.
    return defaultFileSystem ? defaultFileSystem : DiskFileSystem();
}

bool MultiFileSystem::BeginsWithDiskDirectory(const std::string& path, std::string::size_type from) const
{
    for (const std::string& directory : diskDirectories)
        if (BeginsWith(path, from, directory))
            return true;
    return false;
}

// True when a disk directory begins the path, either directly or right after a search root. With
// root "game" and disk directory "save", both "save/a" and "game/save/a" qualify, but "gamesave/a"
// does not.
bool MultiFileSystem::IsDiskDataPath(const std::string& path) const
{
    for (const std::string& root : searchRoots) {
        if (root.empty() || !BeginsWith(path, 0, root))
            continue;
        if (root.back() == '/') {
            if (BeginsWithDiskDirectory(path, root.size()))
                return true;
        } else if (path.size() > root.size() && path[root.size()] == '/' &&
                   BeginsWithDiskDirectory(path, root.size() + 1)) {
            return true;
        }
    }
    return BeginsWithDiskDirectory(path, 0);
}

MultiFileSystem::Resolved MultiFileSystem::Resolve(const std::string& path) const
{
    // Absolute paths name the disk: a drive, or here a leading '/'.
    if (BeginsWithDrive(path) || (!path.empty() && path[0] == '/') || IsDiskDataPath(path))
        return {DiskFileSystem(), 0};
    if (BeginsWith(path, 0, "..")) {
        // Slots fill from the front and Reset empties them together, so the first null slot ends
        // the list. The earliest matching mount wins, even if a later one has a longer prefix.
        for (int i = 0; i < kMountSlots && mounts[i]; ++i) {
            const std::string& prefix = mountPrefixes[i];
            if (!BeginsWith(path, 0, prefix))
                continue;
            // Disk data below a mount prefix still belongs to the disk, which then gets the whole
            // path with nothing stripped.
            if (IsDiskDataPath(path.substr(prefix.size())))
                return {DiskFileSystem(), 0};
            return {mounts[i], stripFlags[i] ? prefix.size() : 0};
        }
    }
    return {DefaultFileSystem(), 0};
}

// Tries the exact spelling first and the case-insensitive search only afterwards. On success found
// is a full path that Resolve can take again.
bool MultiFileSystem::ExistingCandidate(const std::string& candidate, std::string& found)
{
    const Resolved resolved = Resolve(candidate);
    const std::string stripped = resolved.strip ? candidate.substr(resolved.strip) : std::string();
    const std::string& inner = resolved.strip ? stripped : candidate;
    // Most candidates of a search are missing: a current listing says so
    // without a stat.
    if (const auto disk = dynamic_cast<SYS_DiskFileSystem*>(resolved.fs); disk && disk->IsKnownAbsent(inner))
        return false;
    if (resolved.fs->Exists(inner)) {
        found = candidate;
        return true;
    }
    const std::string matched = resolved.fs->FindCaseInsensitive(inner);
    if (matched.empty())
        return false;
    // The file system saw the path without its prefix, so the prefix is put back in front of the
    // spelling it returned.
    found = candidate.substr(0, resolved.strip) + matched;
    return true;
}

namespace {

// JoinPath into a buffer that keeps its capacity from one candidate to the next.
void AppendPath(std::string& path, const std::string& right)
{
    if (right.empty())
        return;
    // No slash goes after a drive colon, since "C:" and "C:/" name different directories. The
    // empty language entry never gets this far, so it leaves the path unchanged.
    if (!path.empty() && path.back() != '/' && path.back() != ':' && right[0] != '/')
        path += '/';
    path += right;
}

} // namespace

// Splits the path into directory and leaf so that a language directory can go between them. For
// "snd/a.wav" with languages "" and "de", each search root is tried with "snd/de/a.wav" and then
// "snd/a.wav"; after the roots the same two are tried without a root.
std::string MultiFileSystem::FindFile(const std::string& path)
{
    const std::string p = MakePath(path);
    const std::string::size_type slash = p.rfind('/');
    std::string directory;
    std::string leaf = p;
    if (slash != std::string::npos) {
        // The separator of a root stays with the directory.
        const bool rootSeparator = slash == 0 || (slash == 2 && BeginsWithDrive(p));
        // "/a" splits into "/" and "a", and "C:/a" into "C:/" and "a"; without its separator the
        // directory would lose its root.
        directory = p.substr(0, rootSeparator ? slash + 1 : slash);
        leaf = p.substr(slash + 1);
    }
    directory = NormaliseDirectory(directory);

    const CurrentPathSnapshot snapshot;
    std::string candidate;
    std::string found;
    // A rooted path already names its place, so the search roots are skipped, but languages still
    // apply.
    const bool rooted = (!p.empty() && p[0] == '/') || BeginsWithDrive(p);
    if (!rooted) {
        for (const std::string& root : searchRoots) {
            const std::string base = JoinPath(root, directory);
            // Runs backwards so that the language added last is preferred and the empty entry,
            // which is at the front, comes last.
            for (auto language = languages.rbegin(); language != languages.rend(); ++language) {
                candidate.assign(base);
                AppendPath(candidate, *language);
                AppendPath(candidate, leaf);
                if (ExistingCandidate(candidate, found))
                    return found;
            }
        }
    }
    for (auto language = languages.rbegin(); language != languages.rend(); ++language) {
        candidate.assign(directory);
        AppendPath(candidate, *language);
        AppendPath(candidate, leaf);
        if (ExistingCandidate(candidate, found))
            return found;
    }
    // The last candidate tried used the empty language, so this is the normalised directory plus
    // the leaf. Opening a file that does not exist yet therefore uses this path.
    return candidate;
}

SYS_File* MultiFileSystem::Open(const std::string& path, SYS_File::eAccess access)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    return resolved.fs->Open(found.substr(resolved.strip), access);
}

SYS_MemFile* MultiFileSystem::OpenReadOnlyMem(const std::string& path)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    return resolved.fs->OpenReadOnlyMem(found.substr(resolved.strip));
}

bool MultiFileSystem::IsWritable(const std::string& path)
{
    const Resolved resolved = Resolve(path);
    return resolved.fs->IsWritable(path.substr(resolved.strip));
}

bool MultiFileSystem::Exists(const std::string& path)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    return resolved.fs->Exists(found.substr(resolved.strip));
}

bool MultiFileSystem::IsDiskFile(const std::string& path)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    // Besides the shared disk object, a separate disk file system used as a mount or as the
    // default counts too.
    const bool disk = resolved.fs == DiskFileSystem() || dynamic_cast<SYS_DiskFileSystem*>(resolved.fs);
    return disk && resolved.fs->Exists(found.substr(resolved.strip));
}

bool MultiFileSystem::IsDirectory(const std::string& path)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    return resolved.fs->IsDirectory(found.substr(resolved.strip));
}

bool MultiFileSystem::GetFileInfo(const std::string& path, bool& isDirectory, unsigned& size)
{
    const std::string found = FindFile(path);
    const Resolved resolved = Resolve(found);
    return resolved.fs->GetFileInfo(found.substr(resolved.strip), isDirectory, size);
}

std::string MultiFileSystem::FindCaseInsensitive(const std::string& path)
{
    std::string found;
    // FindFile returns a path even when nothing exists, so the candidate is tested again to tell a
    // hit from a miss.
    return ExistingCandidate(FindFile(path), found) ? found : std::string();
}

bool MultiFileSystem::Mount(const std::string& prefix, SYS_FileSystem* fs, bool strip)
{
    // The slash makes the prefix end at an element boundary: "../pack" does not catch
    // "../package/x".
    const std::string key = prefix + "/";
    for (int i = 0; i < kMountSlots; ++i) {
        if (!mounts[i]) {
            mounts[i] = fs;
            mountPrefixes[i] = key;
            stripFlags[i] = strip;
            return true;
        }
        if (mountPrefixes[i] == key) {
            // Mounting the same object again only updates its strip flag; deleting it here would
            // leave the slot dangling.
            if (mounts[i] != fs)
                delete mounts[i];
            mounts[i] = fs;
            stripFlags[i] = strip;
            return true;
        }
    }
    // No slot was taken, so the caller still owns fs.
    return false;
}

// The old prefixes may stay in their slots because Mount and Resolve check for a null mount before
// they look at a prefix. The default file system also stays set.
void MultiFileSystem::Reset()
{
    for (SYS_FileSystem*& mount : mounts) {
        delete mount;
        mount = nullptr;
    }
    searchRoots.clear();
    // FindFile loops over the languages, so without this entry it would try no candidate and
    // return an empty path.
    languages.assign(1, std::string());
}

void MultiFileSystem::AddSearchRoot(const std::string& path)
{
    searchRoots.push_back(MakePath(path));
}

void MultiFileSystem::AddDiskDirectory(const std::string& path)
{
    diskDirectories.push_back(path);
}

void MultiFileSystem::AddLanguage(const std::string& language)
{
    languages.push_back(language);
}

// Keeps only a borrowed pointer, which must outlive its use here. Null brings back the disk as the
// default.
void MultiFileSystem::SetDefaultFileSystem(SYS_FileSystem* fs)
{
    defaultFileSystem = fs;
}

} // namespace SYS
