/*
 * Brings Xerces and Xalan up and down as a counted pair, and tells whether a path lies under the
 * download cache directory. Initialize, Terminate and SetNetAccessor share initCount and
 * netAccessor under one mutex, so the accessor may be set before or after start-up: whichever call
 * comes second installs it. The cache directory has its own mutex and is stored already normalised
 * by ComparablePath. IsDownloadedFile puts its argument through the same function, so that two
 * plain strings can be compared.
 */
#include "library/dev/src/xml/Parser.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <string>

#include <boost/filesystem/operations.hpp>

#include <xalanc/Include/PlatformDefinitions.hpp>
#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/internal/MemoryManagerImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "library/dev/src/sys/Log.h"
#include "library/dev/src/xml/Memory.h"
#include "library/dev/src/xml/Transcode.h"
#include "library/dev/src/xml/XMLNetAccessorImpl.h"

XERCES_CPP_NAMESPACE_USE

namespace XML {

static const SYS::LoggerPtr logger = SYS::Log::GetLogger("Quarrow.XML");

namespace {

std::mutex& InitMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Successful Initialize calls not yet undone by Terminate; guarded by InitMutex, like netAccessor.
int initCount = 0;
// Built on first use and never deleted: the parser must not delete it either.
XMLNetAccessorImpl* netAccessor = nullptr;

// The caller holds InitMutex. The early return matters when the accessor is already in place: the
// delete below would otherwise destroy the object that netAccessor still points to.
void InstallNetAccessor()
{
    if (!netAccessor || XMLPlatformUtils::fgNetAccessor == netAccessor)
        return;
    // The parser's own accessor (which would fetch by itself) goes away.
    delete XMLPlatformUtils::fgNetAccessor;
    XMLPlatformUtils::fgNetAccessor = netAccessor;
}

void ReleaseManagers()
{
    Memory::GCAtomicMemoryManager::ReleaseInstance();
    Memory::GCMemoryManager::ReleaseInstance();
}

std::mutex& CacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& CacheDirectory()
{
    static std::string directory;
    return directory;
}

// The digit's value, 0 to 15, or -1 for a character that is no hexadecimal digit.
int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

// A file: URL's path, its escapes decoded.
std::string PathOfFileUrl(const std::string& url)
{
    std::string path = url.substr(std::string("file://").size());
    if (path.compare(0, 9, "localhost") == 0)
        path.erase(0, 9);
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        // An escape needs two hexadecimal digits after the percent sign; anything else is copied
        // as it stands. "%2F" gives 2 * 16 + 15 = 47, a slash, while "%zz" or a trailing "%4"
        // stays unchanged.
        if (path[i] == '%' && i + 2 < path.size() && HexValue(path[i + 1]) >= 0 && HexValue(path[i + 2]) >= 0) {
            decoded += static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

// Absolute, with ".", "..", backslashes and the symbolic links of its existing
// part resolved, in lower case: the multi file system finds files whatever their case.
std::string ComparablePath(const std::string& path)
{
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.size() >= 7 && std::equal(text.begin(), text.begin() + 7, "file://",
                                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
        text = PathOfFileUrl(text);
    boost::system::error_code error;
    boost::filesystem::path full = boost::filesystem::absolute(text, boost::filesystem::current_path(error));
    const boost::filesystem::path resolved = boost::filesystem::weakly_canonical(full, error);
    // When the links cannot be resolved, the path is still made free of "." and ".." by its text
    // alone.
    full = error ? full.lexically_normal() : resolved;
    std::string comparable = full.generic_string();
    // "/cache/" and "/cache" must compare equal; the size test keeps the root as "/".
    while (comparable.size() > 1 && comparable.back() == '/')
        comparable.pop_back();
    std::transform(comparable.begin(), comparable.end(), comparable.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return comparable;
}

} // namespace

void SetDownloadCacheDirectory(const std::string& directory)
{
    // Resolved before the lock is taken, as this reads the file system. An empty directory stays
    // empty, since that is the value IsDownloadedFile takes as "no cache".
    const std::string comparable = directory.empty() ? std::string() : ComparablePath(directory);
    std::lock_guard<std::mutex> lock(CacheMutex());
    CacheDirectory() = comparable;
}

bool IsDownloadedFile(const std::string& path)
{
    std::string directory;
    {
        std::lock_guard<std::mutex> lock(CacheMutex());
        directory = CacheDirectory();
    }
    if (directory.empty() || path.empty())
        return false;
    const std::string file = ComparablePath(path);
    // The character after the prefix must be a slash: with "/cache", "/cache/a.xml" matches but
    // "/cached/a.xml" does not, nor does "/cache" itself. The root already ends in its slash,
    // hence the separate case.
    return file.size() > directory.size() && file.compare(0, directory.size(), directory) == 0
           && (file[directory.size()] == '/' || directory == "/");
}

bool Initialize()
{
    std::lock_guard<std::mutex> lock(InitMutex());
    Memory::GCMemoryManager* const manager = Memory::GCMemoryManager::GetInstance();
    Memory::GCAtomicMemoryManager::GetInstance();
    try {
        // Called on every Initialize, not just the first: Xerces counts its own calls, and
        // Terminate makes the matching one each time.
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr, manager);
    } catch (const XMLException& exception) {
        SYS_LOG_ERROR(logger, "Parser", "Error during initialization! :\n%s\n",
                      implementation::ToUtf8(exception.getMessage()).c_str());
        ReleaseManagers();
        return false;
    }
    if (initCount++ == 0) {
        xalanc::XalanTransformer::initialize(*manager);
        InstallNetAccessor();
    }
    return true;
}

void Terminate()
{
    std::lock_guard<std::mutex> lock(InitMutex());
    if (initCount == 0)
        return;
    if (--initCount == 0) {
        // Xalan is built on Xerces and so ends first. The accessor is detached before Xerces
        // terminates, because Xerces deletes the one it finds installed. The managers are released
        // last, as Xerces frees its memory through them.
        xalanc::XalanTransformer::terminate();
        if (XMLPlatformUtils::fgNetAccessor == netAccessor)
            XMLPlatformUtils::fgNetAccessor = nullptr;
    }
    XMLPlatformUtils::Terminate();
    ReleaseManagers();
}

void SetNetAccessor(NetAccessor* accessor)
{
    std::lock_guard<std::mutex> lock(InitMutex());
    if (!netAccessor) {
        // Its own heap: it may be set before the parser has a memory manager.
        static MemoryManagerImpl heap;
        netAccessor = new (&heap) XMLNetAccessorImpl;
    }
    // The installed object stays the same from one call to the next; just its target changes.
    netAccessor->SetAccessor(accessor);
    if (initCount > 0)
        InstallNetAccessor();
}

} // namespace XML
