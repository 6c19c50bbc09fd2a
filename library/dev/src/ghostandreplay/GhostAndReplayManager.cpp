/*
 * Holds one ghost being recorded and one being replayed, and moves their data between the match,
 * the disk and the scripts. A recording is filled by InitGhostContext, the start setters and
 * RecordCommand, then saved with WriteCurrentGhostToFile or handed over by
 * SwitchFromRecordToReplay. A replay, handed over or loaded from a file, delivers nothing until
 * SynchronizeStartInfos has set the time offset; GetMessagesToReplay then gives out the messages
 * that have come due. The file operations first call EnsureDirectories, which tries the directory
 * setup again as long as it has not succeeded.
 */
#include "library/dev/src/ghostandreplay/GhostAndReplayManager.h"

#include <cinttypes>
#include <ctime>
#include <exception>
#include <fstream>
#include <ios>
#include <sstream>

#include <boost/filesystem.hpp>

#include "library/dev/src/ghostandreplay/GhostAndReplayLog.h"
#include "platform/luaplus/LuaException.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/net/MessageDescriptions.h"
#include "library/dev/src/sys/MemFile.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/UserFolders.h"

namespace GhostAndReplay {

namespace {

const char* const kSource = "GhostAndReplayManager";

// Gives three characters a byte, with a space after the last one too: bytes 0x0A 0xFF become "0a
// ff ".
std::string HexBytes(const NET::Data& data)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(data.GetSize() * 3);
    // The bytes are read as unsigned: with a signed char, 0xFF >> 4 would be negative and index
    // before the digits.
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(data.GetBytes());
    for (unsigned int i = 0; i < data.GetSize(); ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
        text += ' ';
    }
    return text;
}

std::string Describe(std::uint8_t code)
{
    return NET::MessageDescriptions::GetInstance().Describe(code);
}

// Game and map names end up in a path: only characters of one file name.
std::string ToFileNamePart(const std::string& text)
{
    std::string part;
    part.reserve(text.size());
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            continue;
        part += c;
    }
    // Runs after the separators are gone, because dropping them can join dots: "./." has become
    // ".." by now. The search starts again after each erase until no pair is left, so "a...b" ends
    // as "a.b". The result may be empty.
    for (std::string::size_type dots = part.find(".."); dots != std::string::npos; dots = part.find(".."))
        part.erase(dots, 2);
    return part;
}

// Decides which recorded messages GetMessagesToReplay gives out. Recording does not filter, so a
// code added here also takes effect for ghosts that were saved earlier.
bool IsReplayedCode(std::uint8_t code)
{
    switch (code) {
    case 21:  // Result
    case 24:  // StartTrial
    case 25:  // TrialOver
    case 33:  // GameFinished
    case 65:  // Action
    case 208: // Trick
    case 219: // Abort
        return true;
    default:
        return false;
    }
}

// Logs and creates one directory; false (logged) when it cannot be made.
bool EnsureDirectory(const std::string& path, const char* creatingText)
{
    try {
        if (boost::filesystem::exists(path)) {
            SYS_LOG_DEBUG(GetLogger(), kSource, "Directory %s already exists", path.c_str());
            // An existing path is good enough only if it is a directory; a plain file of that name
            // gives false.
            return boost::filesystem::is_directory(path);
        }
        SYS_LOG_INFO(GetLogger(), kSource, "%s%s", creatingText, path.c_str());
        boost::filesystem::create_directories(path);
        return true;
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), kSource, "Unable to create directory %s : %s", path.c_str(), error.what());
        return false;
    }
}

// Local time to the second in 15 characters, such as 20300102T030405. It has no separators or
// colons, so it can stand in a file name, and names sort by time.
std::string CompactLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &local);
    return text;
}

} // namespace

GhostAndReplayManager::GhostAndReplayManager()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "GhostAndReplayManager");
}

GhostAndReplayManager::~GhostAndReplayManager()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "~GhostAndReplayManager");
    ghostAvatars.clear();
}

void GhostAndReplayManager::PostInitInstance()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "PostInitInstance");
}

// Drops both ghosts, the avatar ids and the replay clock while the instance still exists.
void GhostAndReplayManager::PreReleaseInstance()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "PreReleaseInstance");
    Clear(false);
}

// Replaces the ghost of an earlier recording, saved or not. A replay in progress is left alone.
void GhostAndReplayManager::RecordNewGhost()
{
    SYS_LOG_INFO(GetLogger(), kSource, "RecordNewGhost()");
    currentRecordingGhost = std::make_unique<Ghost>();
    recording = true;
}

// Only the flag changes. The ghost stays, so it can still be named, given its performance, saved
// or switched to replay; new messages are no longer added to it.
void GhostAndReplayManager::StopRecording()
{
    SYS_LOG_INFO(GetLogger(), kSource, "StopRecording()");
    recording = false;
}

void GhostAndReplayManager::InitGhostContext(const std::string& ghostName, const std::string& author,
                                             const std::string& recordDate, const std::string& gameMap,
                                             const std::string& gameType, const std::string& additionalInfos)
{
    SYS_LOG_INFO(GetLogger(), kSource,
                 "InitGhostContext( ghostName: %s, author: %s, recordDate: %s, gameMap: %s, gameType: %s, "
                 "additionalInfos: %s )",
                 ghostName.c_str(), author.c_str(), recordDate.c_str(), gameMap.c_str(), gameType.c_str(),
                 additionalInfos.c_str());
    // A recording in progress keeps its messages and only gets new header texts. After
    // StopRecording the flag is down, so this starts an empty ghost and the stopped one is lost:
    // save it first.
    if (!recording || !currentRecordingGhost)
        RecordNewGhost();
    GhostHeader& header = currentRecordingGhost->header;
    // The sport comes from the manager's own gameName, not from the caller. performanceInMs is not
    // touched here; SetPerformanceInMs sets it later.
    header.sport = gameName;
    header.ghostName = ghostName;
    header.author = author;
    header.recordDate = recordDate;
    header.gameMap = gameMap;
    header.gameType = gameType;
    header.additionalInfos = additionalInfos;
}

void GhostAndReplayManager::SetGhostName(const std::string& name)
{
    SYS_LOG_INFO(GetLogger(), kSource, "SetGhostName( %s )", name.c_str());
    // Tests the ghost and not the recording flag, so the name can still be set after
    // StopRecording.
    if (currentRecordingGhost)
        currentRecordingGhost->header.ghostName = name;
}

void GhostAndReplayManager::SetPerformanceInMs(std::uint32_t performanceInMs)
{
    SYS_LOG_INFO(GetLogger(), kSource, "SetPerformanceInMs( %u )", performanceInMs);
    if (currentRecordingGhost)
        currentRecordingGhost->header.performanceInMs = performanceInMs;
}

// Writes to the same ghost that GetAdditionalInfosFromGhost reads: the playing one if there is
// one, otherwise the recording one. With neither, the text is dropped.
void GhostAndReplayManager::SetAdditionalInfos(const std::string& text)
{
    if (currentPlayingGhost)
        currentPlayingGhost->header.additionalInfos = text;
    else if (currentRecordingGhost)
        currentRecordingGhost->header.additionalInfos = text;
}

// Replays the match just recorded without going through a file. Returns false, with nothing
// changed, when there is no recording.
bool GhostAndReplayManager::SwitchFromRecordToReplay()
{
    SYS_LOG_INFO(GetLogger(), kSource, "SwitchFromRecordToReplay()");
    if (!currentRecordingGhost)
        return false;
    // The move replaces any ghost that was playing and leaves currentRecordingGhost empty.
    // WriteCurrentGhostToFile saves only the recording ghost, so a save has to come before the
    // switch.
    currentPlayingGhost = std::move(currentRecordingGhost);
    recording = false;
    currentPlayingGhost->Rewind();
    replaying = true;
    // A new replay waits for its own start.
    synchronized = false;
    timeOffset = 0;
    return true;
}

// The ghost that the getters, MakeFileName and the dump speak about: the playing one wins over the
// recording one. Null when there is neither, so callers must test it.
const Ghost* GhostAndReplayManager::DescribedGhost() const
{
    return currentPlayingGhost ? currentPlayingGhost.get() : currentRecordingGhost.get();
}

// An empty string means either that there is no ghost or that its map is empty; the two getters
// below behave alike.
std::string GhostAndReplayManager::GetGameMapFromGhost() const
{
    const Ghost* const ghost = DescribedGhost();
    return ghost ? ghost->header.gameMap : std::string();
}

std::string GhostAndReplayManager::GetGameTypeFromGhost() const
{
    const Ghost* const ghost = DescribedGhost();
    return ghost ? ghost->header.gameType : std::string();
}

std::string GhostAndReplayManager::GetAdditionalInfosFromGhost() const
{
    const Ghost* const ghost = DescribedGhost();
    return ghost ? ghost->header.additionalInfos : std::string();
}

// Finds or makes the base directory and its Replays directory. baseDirectory is cleared first and
// set only at the end, so a non-empty value means that both were there, and EnsureDirectories
// relies on that.
bool GhostAndReplayManager::InitDirectories()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "InitDirectories()");
    baseDirectory.clear();
    const std::string documents = SYS::GetDocumentsPath();
    // Never fall back to the file-system root.
    if (documents.empty()) {
        SYS_LOG_ERROR(GetLogger(), kSource, "No documents folder: ghost files are unavailable");
        return false;
    }
    // Trailing slashes go before the name is added: "/data/docs//" gives
    // "/data/docs/LumenfieldPark/".
    std::string base = documents;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    base += "/LumenfieldPark/";
    if (!EnsureDirectory(base, "Creating directory ") || !EnsureDirectory(base + "Replays/", "Creating directory "))
        return false;
    baseDirectory = base;
    return true;
}

// Does the setup on first need and tries again on each later call while it has failed, so a folder
// that appears later is still picked up.
bool GhostAndReplayManager::EnsureDirectories()
{
    return !baseDirectory.empty() || InitDirectories();
}

// Ends with a slash, so callers can append a name directly. Empty until InitDirectories has
// succeeded.
std::string GhostAndReplayManager::GetReplaysDirectory() const
{
    return baseDirectory.empty() ? std::string() : baseDirectory + "Replays/";
}

// Builds the path for a new ghost file, such as .../Replays/game/20300102T030405_game_map.replay,
// and makes the game's directory on the way. The file itself is not created. An empty result means
// failure.
std::string GhostAndReplayManager::MakeFileName()
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "MakeFileName()");
    if (!EnsureDirectories())
        return std::string();
    const std::string game = ToFileNamePart(gameName);
    // Without a usable game name the file goes straight into Replays; the name then has two
    // underscores in a row after the time.
    const std::string gameDirectory = game.empty() ? GetReplaysDirectory() : GetReplaysDirectory() + game + "/";
    if (!EnsureDirectory(gameDirectory, "Creating game directory "))
        return std::string();
    const Ghost* const ghost = DescribedGhost();
    const std::string map = ghost ? ToFileNamePart(ghost->header.gameMap) : std::string();
    const std::string second = CompactLocalTime();
    const std::string stem = gameDirectory + second + "_" + game + "_" + map;
    // The name has the second only: a second ghost of that second takes the
    // next free number instead of replacing the first.
    if (second != issuedSecond) {
        issuedSecond = second;
        issuedNames.clear();
    }
    std::string name;
    for (unsigned n = 1; n <= kMaxNamesPerSecond && name.empty(); ++n) {
        const std::string candidate = stem + (n == 1 ? std::string() : "_" + std::to_string(n)) + ".replay";
        boost::system::error_code error;
        // Only a definite "not found" counts as free. If the status cannot be read, the type is a
        // different one and the candidate is passed over.
        const bool free = boost::filesystem::status(candidate, error).type() == boost::filesystem::file_not_found;
        // The set remembers names already given out whose files may not be written yet, which the
        // disk check cannot see. Two calls in one second thus get x.replay and x_2.replay even if
        // nothing was saved between them.
        if (free && issuedNames.insert(candidate).second)
            name = candidate;
    }
    if (name.empty()) {
        SYS_LOG_ERROR(GetLogger(), kSource, "MakeFileName: no free name for %s", stem.c_str());
        return std::string();
    }
    SYS_LOG_INFO(GetLogger(), kSource, "MakeFileName got %s", name.c_str());
    return name;
}

// Tells whether a path, once resolved, lies below the replays directory. Scripts pass the path in,
// so WriteCurrentGhostToFile asks this before it opens anything. A path that cannot be resolved
// counts as outside.
bool GhostAndReplayManager::IsInsideReplaysDirectory(const std::string& file) const
{
    try {
        namespace fs = boost::filesystem;
        // Both paths are made absolute and resolved alike, so ".." elements and symbolic links in
        // the existing part are followed before the comparison.
        const fs::path root = fs::weakly_canonical(fs::absolute(GetReplaysDirectory()));
        const fs::path path = fs::weakly_canonical(fs::absolute(file));
        auto inRoot = root.begin();
        auto inPath = path.begin();
        for (; inRoot != root.end(); ++inRoot, ++inPath) {
            // A trailing separator shows as a "." element.
            if (*inRoot == ".")
                continue;
            // Compares whole elements, not text: a sibling named "Replays2" begins with the same
            // characters as "Replays" but is a different element and is refused.
            if (inPath == path.end() || *inPath != *inRoot)
                return false;
        }
        // The path must go on beyond the root: the replays directory itself is no ghost file.
        return inPath != path.end() && path.filename() != "." && path.filename() != "..";
    } catch (const std::exception&) {
        return false;
    }
}

// Saves the recording ghost, never the playing one, and keeps it in memory, so the save can be
// repeated. Each failure returns false.
bool GhostAndReplayManager::WriteCurrentGhostToFile(const std::string& file)
{
    SYS_LOG_INFO(GetLogger(), kSource, "WriteCurrentGhostToFile()");
    if (!currentRecordingGhost)
        return false;
    // The order matters: IsInsideReplaysDirectory compares with a root that is known only after
    // EnsureDirectories has succeeded.
    if (!EnsureDirectories() || !IsInsideReplaysDirectory(file)) {
        SYS_LOG_ERROR(GetLogger(), kSource, "Ghost file save error : %s", file.c_str());
        return false;
    }
    // Truncates, so an existing file of this name is lost as soon as the open succeeds, even if
    // the write then fails.
    std::ofstream out(file, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc);
    if (!out.is_open()) {
        SYS_LOG_ERROR(GetLogger(), kSource, "Ghost file save error : %s", file.c_str());
        return false;
    }
    try {
        // From here stream errors throw, so a full disk ends in the handler below and not in a
        // silent short file.
        out.exceptions(std::ios_base::badbit | std::ios_base::failbit);
        WriteGhost(out, *currentRecordingGhost);
        // Closed by hand because this flushes the last buffer and can fail; the destructor would
        // swallow that error.
        out.close();
    } catch (const std::exception& error) {
        SYS_LOG_ERROR(GetLogger(), kSource, "Ghost save error : %s", error.what());
        // A cut file would only fail to load later.
        boost::system::error_code ignored;
        boost::filesystem::remove(file, ignored);
        return false;
    }
    SYS_LOG_INFO(GetLogger(), kSource, "Ghost saved in %s", file.c_str());
    return true;
}

// Makes a stored ghost the playing one. The previous playing ghost is released first, so after a
// failed load nothing is left to replay and replaying is false. A recording in progress is not
// affected.
bool GhostAndReplayManager::LoadGhostFromFile(const std::string& file)
{
    SYS_LOG_INFO(GetLogger(), kSource, "LoadGhostFromFile( %s )", file.c_str());
    currentPlayingGhost.reset();
    bool loaded = false;
    if (EnsureDirectories()) {
        // Reading fills this local ghost, which becomes the playing one only when complete; a file
        // that breaks off halfway leaves no partial ghost behind.
        auto ghost = std::make_unique<Ghost>();
        SYS::MultiFileSystem& files = SYS::MultiFileSystem::Instance();
        if (!file.empty() && files.Exists(file)) {
            const std::unique_ptr<SYS_MemFile> memory(files.OpenReadOnlyMem(file));
            if (memory) {
                try {
                    const char* const bytes = memory->GetData();
                    // Without data the reader gets zero bytes; it then fails on the signature
                    // length and the file is refused like any other bad one.
                    ReadGhost(bytes ? bytes : "", bytes ? memory->GetSize() : 0, *ghost);
                    loaded = true;
                } catch (const std::exception& error) {
                    // The file may come from anyone: any failure is a refused file.
                    SYS_LOG_ERROR(GetLogger(), kSource, "Ghost load error : %s", error.what());
                }
            }
        }
        if (loaded) {
            ghost->Rewind();
            currentPlayingGhost = std::move(ghost);
        }
    }
    if (!loaded) {
        SYS_LOG_ERROR(GetLogger(), kSource, "Ghost load error : %s", file.c_str());
        replaying = false;
        return false;
    }
    // The replay is armed but delivers nothing until SynchronizeStartInfos supplies a start date.
    // An offset from an earlier replay must not carry over.
    replaying = true;
    synchronized = false;
    timeOffset = 0;
    return true;
}

// Reads only the leading header, so a list of ghosts can be shown without loading their messages.
// Neither ghost of the manager is touched, and header is changed only on success.
bool GhostAndReplayManager::ReadGhostHeaderFromFile(const std::string& file, GhostHeader& header)
{
    SYS_LOG_INFO(GetLogger(), kSource, "LoadGhostHeaderFromFile( %s )", file.c_str());
    if (EnsureDirectories()) {
        std::ifstream in(file, std::ios_base::in | std::ios_base::binary);
        if (in.is_open()) {
            try {
                in.seekg(0, std::ios_base::end);
                // tellg gives -1 on failure. That is passed on as size 0, under which the limit
                // has no bytes left for any stored length.
                const std::streamoff size = in.tellg();
                in.seekg(0, std::ios_base::beg);
                Ghost temporary;
                ReadGhostHeader(in, size > 0 ? static_cast<std::uint64_t>(size) : 0, temporary.header);
                header = temporary.header;
                return true;
            } catch (const std::exception& error) {
                SYS_LOG_ERROR(GetLogger(), kSource, "Ghost header deserialization error : %s", error.what());
            }
        }
    }
    SYS_LOG_ERROR(GetLogger(), kSource, "Ghost header load error : %s", file.c_str());
    return false;
}

// Called with the raw Lua stack and leaves one value on it: a table of header fields, or nil if
// the header cannot be read. An argument that is not a string raises an error instead.
int GhostAndReplayManager::LoadGhostHeaderFromFile(lua_State* L)
{
    // Tests the exact type because lua_tolstring would also accept a number and convert it in
    // place on the stack.
    if (lua_type(L, 2) != LUA_TSTRING)
        throw LuaPlus::LuaArgumentError(2, "bad argument");
    std::size_t length = 0;
    const char* const text = lua_tolstring(L, 2, &length);
    // Built from pointer and length, so a zero byte inside the script's string does not cut the
    // name.
    const std::string file(text, length);
    GhostHeader header;
    LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
    if (!state || !ReadGhostHeaderFromFile(file, header)) {
        lua_pushnil(L);
        return 1;
    }
    LuaPlus::LuaObject table;
    table.AssignNewTable(state);
    table.SetString("Filename", file.c_str(), static_cast<int>(file.size()));
    table.SetString("Sport", header.sport.c_str(), static_cast<int>(header.sport.size()));
    table.SetString("Name", header.ghostName.c_str(), static_cast<int>(header.ghostName.size()));
    table.SetString("Author", header.author.c_str(), static_cast<int>(header.author.size()));
    table.SetString("Date", header.recordDate.c_str(), static_cast<int>(header.recordDate.size()));
    table.SetString("GameMap", header.gameMap.c_str(), static_cast<int>(header.gameMap.size()));
    table.SetString("GameMode", header.gameType.c_str(), static_cast<int>(header.gameType.size()));
    // A Lua number made from a double holds each 32-bit value exactly.
    table.SetNumber("PerformanceInMs", static_cast<double>(header.performanceInMs));
    table.SetString("AdditionalInfos", header.additionalInfos.c_str(),
                    static_cast<int>(header.additionalInfos.size()));
    table.Push(L);
    return 1;
}

// Always drops the recording; keepReplay spares only the playing ghost and the replaying flag.
void GhostAndReplayManager::Clear(bool keepReplay)
{
    SYS_LOG_INFO(GetLogger(), kSource, "Clear( %d )", keepReplay ? 1 : 0);
    if (currentRecordingGhost) {
        SYS_LOG_INFO(GetLogger(), kSource, "Cleaning _currentRecordingGhost...");
        currentRecordingGhost.reset();
    }
    recording = false;
    if (!keepReplay && currentPlayingGhost) {
        SYS_LOG_INFO(GetLogger(), kSource, "Cleaning _currentPlayingGhost...");
        replaying = false;
        currentPlayingGhost.reset();
    }
    // These go even when the replay is kept. The kept ghost then waits for a new
    // SynchronizeStartInfos, goes on from its current position, and its avatars must be registered
    // again.
    ghostAvatars.clear();
    timeOffset = 0;
    synchronized = false;
}

void GhostAndReplayManager::SetStartLoadMessage(std::uint8_t code, const NET::Data& data)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "SetStartLoadMessage( %c, %s ) size %u", static_cast<char>(code),
                  HexBytes(data).c_str(), data.GetSize());
    // Needs the recording flag as well as the ghost, unlike the header setters: after
    // StopRecording the body is ignored. A second call replaces the first body.
    if (recording && currentRecordingGhost)
        currentRecordingGhost->startLoadMessage = data;
}

// Gives empty data when no replay is on.
NET::Data GhostAndReplayManager::GetStartLoadMessage() const
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "GetStartLoadMessage()");
    if (replaying && currentPlayingGhost)
        return currentPlayingGhost->startLoadMessage;
    return NET::Data();
}

// The start date stored here is the zero point from which SynchronizeStartInfos later works out
// the offset, so it must be on the same clock as the times given to RecordCommand.
void GhostAndReplayManager::SetStartInfos(std::uint32_t avatarId, std::uint64_t startDate)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "SetStartInfos( %u, %" PRIu64 " )", avatarId, startDate);
    if (recording && currentRecordingGhost)
        currentRecordingGhost->startDate = startDate;
}

void GhostAndReplayManager::SynchronizeStartInfos(std::uint64_t startDate)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "SynchronizeStartInfos( %" PRIu64 " )", startDate);
    if (!replaying || !currentPlayingGhost)
        return;
    // The unsigned difference may wrap, and the signed type then shows it as negative: a ghost
    // started at 10000 and replayed from 4000 gets -6000.
    timeOffset = static_cast<std::int64_t>(startDate - currentPlayingGhost->startDate);
    synchronized = true;
    SYS_LOG_INFO(GetLogger(), kSource, "Time offset will be %" PRId64, timeOffset);
}

// Plays the same ghost again from its first message, timed against a new start. Does nothing when
// no replay is on.
void GhostAndReplayManager::SetNewStartDate(std::uint64_t startDate)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "SetNewStartDate( %" PRIu64 " )", startDate);
    if (!replaying || !currentPlayingGhost)
        return;
    currentPlayingGhost->Rewind();
    SynchronizeStartInfos(startDate);
}

// Gives an avatar its id as a ghost. Asking again for the same avatar returns the same id; 0 means
// that none is left.
std::uint32_t GhostAndReplayManager::RegisterGhostAvatar(std::uint32_t avatarId)
{
    SYS_LOG_INFO(GetLogger(), kSource, "RegisterGhostAvatar( %u )", avatarId);
    auto found = ghostAvatars.find(avatarId);
    if (found == ghostAvatars.end()) {
        if (ghostAvatars.size() >= kMaxGhostAvatars) {
            SYS_LOG_ERROR(GetLogger(), kSource, "No ghost avatar id left for avatar %u", avatarId);
            return 0;
        }
        // The map's size serves as the next index, so the third avatar gets kFirstGhostAvatarId +
        // 2. This stays unique because entries are dropped only all together; removing a single
        // one would hand out an id still in use.
        const std::uint32_t candidate = kFirstGhostAvatarId + static_cast<std::uint32_t>(ghostAvatars.size());
        found = ghostAvatars.emplace(avatarId, candidate).first;
    }
    SYS_LOG_INFO(GetLogger(), kSource, "Avatar %u is now knwon as %u", avatarId, found->second);
    return found->second;
}

// On false, ghostAvatarId keeps the value the caller gave it.
bool GhostAndReplayManager::FindGhostAvatar(std::uint32_t avatarId, std::uint32_t& ghostAvatarId) const
{
    const auto found = ghostAvatars.find(avatarId);
    if (found == ghostAvatars.end())
        return false;
    ghostAvatarId = found->second;
    return true;
}

// Stores the time as given, without making it relative to the start; the shift happens at replay.
// Calls must come in time order, as GetMessagesToReplay stops at the first message that is not
// due.
void GhostAndReplayManager::RecordCommand(std::uint64_t time, std::uint8_t code, const NET::Data& data)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "RecordCommand( %" PRIu64 ", %c <%s>) size %u", time,
                  static_cast<char>(code), Describe(code).c_str(), data.GetSize());
    if (recording && currentRecordingGhost)
        currentRecordingGhost->AddMessage(time, code, data);
}

// Returns the messages due by now, in recorded order, and moves the replay position past them, so
// each is given out once until a rewind. After a long gap between calls, one call returns all that
// has come due.
std::vector<GhostAndReplayManager::ReplayMessage> GhostAndReplayManager::GetMessagesToReplay(std::uint64_t now)
{
    std::vector<ReplayMessage> due;
    if (!replaying || !currentPlayingGhost || !synchronized)
        return due;
    Ghost& ghost = *currentPlayingGhost;
    // Adding the offset as unsigned undoes the wrap: with -6000, a message recorded at 10500 comes
    // out at 4500 and is due once now reaches 4500.
    const std::uint64_t offset = static_cast<std::uint64_t>(timeOffset);
    while (ghost.replayPosition < ghost.messages.size()) {
        const GhostMessage& message = ghost.messages[ghost.replayPosition];
        if (message.first + offset > now)
            break;
        const std::uint8_t code = static_cast<std::uint8_t>(message.second.first);
        SYS_LOG_DEBUG(GetLogger(), kSource, "Found ( %" PRIu64 " - 0x%x )", message.first, code);
        SYS_LOG_DEBUG(GetLogger(), kSource, "Message to reinject ( 0x%x <%s>)", code, Describe(code).c_str());
        if (IsReplayedCode(code))
            due.emplace_back(code, message.second.second);
        else
            SYS_LOG_DEBUG(GetLogger(), kSource, "Unreinjected message 0x%x", code);
        // Codes that are not replayed are passed over too; otherwise the first of them would hold
        // up the rest.
        ++ghost.replayPosition;
    }
    return due;
}

void GhostAndReplayManager::DumpGhostContent() const
{
    const Ghost* const ghost = DescribedGhost();
    if (!ghost)
        return;
    const SYS::LoggerPtr& logger = GetLogger();
    SYS_LOG_DEBUG(logger, kSource, "***** GHOST CONTENT *****");
    SYS_LOG_DEBUG(logger, kSource, "Version %u", ghost->compilationVersion);
    SYS_LOG_DEBUG(logger, kSource, "<Startload> size: %u buffer: %s", ghost->startLoadMessage.GetSize(),
                  HexBytes(ghost->startLoadMessage).c_str());
    SYS_LOG_DEBUG(logger, kSource, "<StartDate> %" PRIu64, ghost->startDate);
    SYS_LOG_DEBUG(logger, kSource, "***** GHOST HEADER *****");
    const GhostHeader& header = ghost->header;
    SYS_LOG_DEBUG(logger, kSource, "sport: %s", header.sport.c_str());
    SYS_LOG_DEBUG(logger, kSource, "ghostName: %s", header.ghostName.c_str());
    SYS_LOG_DEBUG(logger, kSource, "author: %s", header.author.c_str());
    SYS_LOG_DEBUG(logger, kSource, "recordDate: %s", header.recordDate.c_str());
    SYS_LOG_DEBUG(logger, kSource, "gameMap: %s", header.gameMap.c_str());
    SYS_LOG_DEBUG(logger, kSource, "gameType: %s", header.gameType.c_str());
    SYS_LOG_DEBUG(logger, kSource, "performanceInMs: %u", header.performanceInMs);
    SYS_LOG_DEBUG(logger, kSource, "additionalInfos: %s", header.additionalInfos.c_str());
    SYS_LOG_DEBUG(logger, kSource, "***** END OF GHOST HEADER *****");
    SYS_LOG_DEBUG(logger, kSource, "***** Messages *****");
    // Lists all messages, whatever the replay position and including codes that a replay leaves
    // out.
    for (const GhostMessage& message : ghost->messages) {
        const std::uint8_t code = static_cast<std::uint8_t>(message.second.first);
        SYS_LOG_DEBUG(logger, kSource, "[%" PRIu64 "] %c <%s> size: %u buffer: %s", message.first,
                      message.second.first, Describe(code).c_str(), message.second.second.GetSize(),
                      HexBytes(message.second.second).c_str());
    }
    SYS_LOG_DEBUG(logger, kSource, "***** End of messages *****");
}

// Offers the manager to scripts as methods of the given table. The strings are the names scripts
// call, so a C++ method can be renamed freely but its string cannot. The table is bound to this
// object, which must outlive the script calls made through it.
void GhostAndReplayManager::CreateLuaMethods(LuaPlus::LuaObject& table)
{
    SYS_LOG_DEBUG(GetLogger(), kSource, "CreateLuaMethods");
    if (!table.IsTable())
        return;
    using M = GhostAndReplayManager;
    LuaPlus::BindObject(table, this);
    table.RegisterObjectDirect("InitGhostContext", this, &M::InitGhostContext);
    table.RegisterObjectDirect("RecordNewGhost", this, &M::RecordNewGhost);
    table.RegisterObjectDirect("StopRecording", this, &M::StopRecording);
    table.RegisterObjectDirect("Clear", this, &M::Clear);
    table.RegisterObjectDirect("SetGhostName", this, &M::SetGhostName);
    table.RegisterObjectDirect("SetPerformanceInMs", this, &M::SetPerformanceInMs);
    table.RegisterObjectDirect("SwitchFromRecordToReplay", this, &M::SwitchFromRecordToReplay);
    table.RegisterObjectDirect("GetGameMapFromGhost", this, &M::GetGameMapFromGhost);
    table.RegisterObjectDirect("GetGameTypeFromGhost", this, &M::GetGameTypeFromGhost);
    table.RegisterObjectDirect("GetAdditionalInfosFromGhost", this, &M::GetAdditionalInfosFromGhost);
    table.RegisterObjectDirect("SetAdditionalInfos", this, &M::SetAdditionalInfos);
    table.RegisterObjectDirect("MakeFileName", this, &M::MakeFileName);
    table.RegisterObjectDirect("WriteCurrentGhostToFile", this, &M::WriteCurrentGhostToFile);
    // Registered as a functor because it takes the lua_State itself and builds its own result, a
    // table or nil; the others have plain C++ parameters and results.
    table.RegisterObjectFunctor("LoadGhostHeaderFromFile", &M::LoadGhostHeaderFromFile);
    table.RegisterObjectDirect("LoadGhostFromFile", this, &M::LoadGhostFromFile);
    table.RegisterObjectDirect("DumpGhostContent", this, &M::DumpGhostContent);
    table.RegisterObjectDirect("IsReplaying", this, &M::IsReplaying);
    table.RegisterObjectDirect("SetReplaying", this, &M::SetReplaying);
    table.RegisterObjectDirect("SetNewStartDate", this, &M::SetNewStartDate);
}

} // namespace GhostAndReplay
