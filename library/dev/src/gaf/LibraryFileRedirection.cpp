/*
 * Wraps the XML parser's file manager in one that reads through the multi file system, and copies
 * gettext catalogues to disk before a text domain is bound. Both depend on one flag: until it is
 * set, the parser is left alone and a domain is bound straight to its source directory. Files
 * opened by the wrapper are kept in a shared list, which close, reset, position, size and read
 * consult to choose between our file and the wrapped manager. The wrapping needs a running parser,
 * so RedirectXmlParserFiles has to be called again after a later parser start.
 */
#include "library/dev/src/gaf/LibraryFileRedirection.h"

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLFileMgr.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/FileStream.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Unicode.h"

namespace fs = boost::filesystem;
XERCES_CPP_NAMESPACE_USE

namespace GAF {

namespace {

// Goes from false to true and never back. It is atomic so that one thread may test it while
// another installs.
std::atomic<bool> installed{false};

// The files the parser opened through the multi file system; any other
// handle belongs to the parser's own file manager.
class RedirectedFileList
{
public:
    void Add(SYS_File* file)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files.insert(file);
    }
    // Compares addresses and never looks behind the handle, so a handle of the parser's own
    // manager can be passed. Null gives false, as OpenData adds no null file.
    bool Contains(const void* handle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return files.count(static_cast<SYS_File*>(const_cast<void*>(handle))) != 0;
    }
    void Remove(SYS_File* file)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files.erase(file);
    }

private:
    std::mutex mutex;
    std::set<SYS_File*> files;
};

// Allocated once and never destroyed, so a file closed while static objects are being torn down
// still finds the list.
RedirectedFileList& RedirectedFiles()
{
    static RedirectedFileList* const list = new RedirectedFileList;
    return *list;
}

// A path the parser made absolute from the current directory, back in the
// relative form the multi file system searches its roots and mounts with.
std::string ToDataPath(const std::string& path)
{
    const fs::path given(path);
    if (!given.is_absolute())
        return path;
    // Works on the text of the paths, without touching the disk. With /game as current directory,
    // /game/data/ui.xml becomes data/ui.xml. Where no relative form exists the result is empty and
    // the path is kept as given.
    const fs::path relative = given.lexically_relative(SYS::GetCurrentPath());
    return relative.empty() ? path : relative.generic_string();
}

// A handle here is either a SYS_File of ours or something private to the wrapped manager. It must
// be looked up in the list before it is cast, since using a foreign handle as a SYS_File is
// undefined.
class MultiFileSystemFileMgr : public XMLFileMgr
{
public:
    explicit MultiFileSystemFileMgr(XMLFileMgr* original) : original(original) {}
    // The wrapped manager is owned from construction on, so when the parser deletes this object at
    // its end, both go.
    ~MultiFileSystemFileMgr() override { delete original; }

    FileHandle fileOpen(const XMLCh* path, bool toWrite, MemoryManager* const manager) override
    {
        // Writes (documents saved by the client) go to the disk as given.
        if (toWrite || !path)
            return original->fileOpen(path, toWrite, manager);
        return OpenData(SYS::Unicode::ToUtf8(std::u16string(path)));
    }

    FileHandle fileOpen(const char* path, bool toWrite, MemoryManager* const manager) override
    {
        if (toWrite || !path)
            return original->fileOpen(path, toWrite, manager);
        return OpenData(path);
    }

    FileHandle openStdIn(MemoryManager* const manager) override { return original->openStdIn(manager); }

    void fileClose(FileHandle handle, MemoryManager* const manager) override
    {
        if (!RedirectedFiles().Contains(handle))
            return original->fileClose(handle, manager);
        SYS_File* const file = static_cast<SYS_File*>(handle);
        // Taken off the list before the delete: once freed, the address can be given to a file
        // another thread opens, and a late removal would strike that file's entry.
        RedirectedFiles().Remove(file);
        delete file;
    }

    void fileReset(FileHandle handle, MemoryManager* const manager) override
    {
        if (!RedirectedFiles().Contains(handle))
            return original->fileReset(handle, manager);
        static_cast<SYS_File*>(handle)->Seek(0, 0);
    }

    XMLFilePos curPos(FileHandle handle, MemoryManager* const manager) override
    {
        if (!RedirectedFiles().Contains(handle))
            return original->curPos(handle, manager);
        return static_cast<SYS_File*>(handle)->Tell();
    }

    XMLFilePos fileSize(FileHandle handle, MemoryManager* const manager) override
    {
        if (!RedirectedFiles().Contains(handle))
            return original->fileSize(handle, manager);
        return static_cast<SYS_File*>(handle)->GetSize();
    }

    XMLSize_t fileRead(FileHandle handle, XMLSize_t byteCount, XMLByte* buffer, MemoryManager* const manager) override
    {
        if (!RedirectedFiles().Contains(handle))
            return original->fileRead(handle, byteCount, buffer, manager);
        // Read takes an unsigned count, so a larger request is cut to UINT_MAX and becomes a short
        // read. A plain cast would turn 4294967296 into 0, which the parser would take for the end
        // of the file.
        const unsigned count = static_cast<unsigned>(std::min<XMLSize_t>(byteCount, UINT_MAX));
        return static_cast<SYS_File*>(handle)->Read(buffer, count);
    }

    void fileWrite(FileHandle handle, XMLSize_t byteCount, const XMLByte* buffer, MemoryManager* const manager) override
    {
        // Only files opened for reading are ours.
        original->fileWrite(handle, byteCount, buffer, manager);
    }

    XMLCh* getFullPath(const XMLCh* const path, MemoryManager* const manager) override
    {
        return original->getFullPath(path, manager);
    }

    XMLCh* getCurrentDirectory(MemoryManager* const manager) override
    {
        return original->getCurrentDirectory(manager);
    }

    bool isRelative(const XMLCh* const path, MemoryManager* const manager) override
    {
        return original->isRelative(path, manager);
    }

private:
    // Every read goes through the multi file system: first as a data path
    // (roots, languages, the volume), then as given, which for an absolute
    // path is the disk.
    static SYS_File* OpenData(const std::string& path)
    {
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        const std::string dataPath = ToDataPath(path);
        SYS_MemFile* file = multi.OpenReadOnlyMem(dataPath);
        // The second attempt is made just when the path was changed; otherwise it would repeat the
        // same search. If both fail, null goes back to the parser as a failed open.
        if (!file && dataPath != path)
            file = multi.OpenReadOnlyMem(path);
        if (file)
            RedirectedFiles().Add(file);
        return file;
    }

    XMLFileMgr* original;
};

// Writes a temporary file beside the target and renames it over the target, so a reader finds
// either the whole old copy or the whole new one. The shared directory keeps the rename within one
// file system.
bool WriteFileAtomically(const std::string& path, const char* data, std::size_t size)
{
    boost::system::error_code error;
    // The error is not examined here: if the directory is missing, the stream below fails to open
    // and the function returns false.
    fs::create_directories(fs::path(path).parent_path(), error);
    // The process id keeps two clients from writing the same temporary file: process 42 writes
    // game.mo.42.tmp for game.mo.
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".tmp";
    SYS::OutputFileStream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    // Closed before the test below, because buffered data is written out at this point and a full
    // disk may show up no earlier.
    out.close();
    if (!out) {
        std::remove(temporary.c_str());
        return false;
    }
    // Another client of the same user may be reading the old copy: it keeps it.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Gives the full name first, then the part before the first "_", "." or "@": "sr@latin" gives
// {"sr@latin", "sr"}, "de" just {"de"}. A mark at position 0 adds nothing, as the language part
// would be empty.
std::vector<std::string> CatalogueLanguages(const std::string& language)
{
    std::vector<std::string> languages{language};
    const std::string::size_type cut = language.find_first_of("_.@");
    if (cut != std::string::npos && cut > 0)
        languages.push_back(language.substr(0, cut));
    return languages;
}

void ExtractCatalogue(const std::string& domain, const std::string& directory, const std::string& language,
                      const std::string& catalogueRoot)
{
    // This is the layout in which gettext searches a bound directory, so the same relative path
    // serves for the source and the copy.
    const std::string relative = language + "/LC_MESSAGES/" + domain + ".mo";
    const std::string target = SYS::JoinPath(catalogueRoot, relative);
    SYS_MemFile* const source = SYS::MultiFileSystem::Instance().OpenReadOnlyMem(SYS::JoinPath(directory, relative));
    if (!source) {
        // A copy left by an earlier start must not outlive its source.
        std::remove(target.c_str());
        return;
    }
    const char* const data = source->GetData();
    // A source without data is written as an empty file instead of passing null to the stream.
    const bool written = WriteFileAtomically(target, data ? data : "", data ? source->GetSize() : 0);
    delete source;
    if (!written)
        SYS_LOG_WARN(logger, "LibraryFileRedirection", "Could not write the catalogue %s", target.c_str());
}

} // namespace

void InstallLibraryFileRedirection()
{
    // Set before the call, which returns at once while the flag is false.
    installed = true;
    RedirectXmlParserFiles();
}

bool IsLibraryFileRedirectionInstalled()
{
    return installed;
}

// A manager that is already ours is left in place, so repeated calls do not stack one wrapper on
// another.
void RedirectXmlParserFiles()
{
    if (!installed)
        return;
    XMLFileMgr* const current = XMLPlatformUtils::fgFileMgr;
    // Null before the parser starts and after it ends (which deletes ours).
    if (!current || dynamic_cast<MultiFileSystemFileMgr*>(current))
        return;
    // Allocated from the parser's memory manager, which Xerces records with the block so that its
    // delete returns the memory there.
    XMLPlatformUtils::fgFileMgr = new (XMLPlatformUtils::fgMemoryManager) MultiFileSystemFileMgr(current);
}

bool IsXmlParserRedirected()
{
    return dynamic_cast<MultiFileSystemFileMgr*>(XMLPlatformUtils::fgFileMgr) != nullptr;
}

bool IsCatalogueName(const std::string& text)
{
    return !text.empty() && text != "." && text != ".." && text.find_first_of("/\\") == std::string::npos;
}

bool BindTextDomain(const std::string& domain, const std::string& directory, const std::string& language,
                    const std::string& catalogueRoot)
{
    // The domain becomes part of a path that ExtractCatalogue writes or removes, so a separator in
    // it could lead out of the catalogue root. It is checked before anything else happens.
    if (!IsCatalogueName(domain)) {
        SYS_LOG_WARN(logger, "LibraryFileRedirection", "Text domain '%s' is not a file name, not bound",
                     domain.c_str());
        return false;
    }
    std::string boundDirectory;
    bool usable = true;
    if (installed && !catalogueRoot.empty()) {
        // gettext looks the language up as a directory name.
        usable = IsCatalogueName(language);
        if (usable)
            for (const std::string& candidate : CatalogueLanguages(language))
                ExtractCatalogue(domain, directory, candidate, catalogueRoot);
        // Bound even when the language is unusable: nothing is copied then, and the caller learns
        // of it from the false result.
        boundDirectory = catalogueRoot;
    } else {
        // Made absolute because gettext resolves a relative directory at lookup time, so a later
        // change of the current directory would break the binding.
        boundDirectory = fs::absolute(directory).lexically_normal().generic_string();
    }
    bindtextdomain(domain.c_str(), boundDirectory.c_str());
    // Under the "C" character classification gettext would turn every
    // non-ASCII character of a translation into ASCII.
    bind_textdomain_codeset(domain.c_str(), "UTF-8");
    return usable;
}

} // namespace GAF
