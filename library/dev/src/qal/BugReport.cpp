/*
 * Builds a problem report, sends it and archives it. Construction derives the report's name and
 * directory from its date and the application name, then records facts about the program and the
 * machine; C++ code or Lua scripts add text, facts and files afterwards. The finished report goes
 * to Bugzilla through BugzillaHTTPSender or into a ZIP through BugReportArchiver. The sender and
 * the crash dump writer are singletons that may be absent, and the steps that need them then do
 * nothing.
 */
#include "library/dev/src/qal/BugReport.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <sys/utsname.h>

#include <boost/archive/xml_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <lua.hpp>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/qal/ApplicationParameters.h"
#include "library/dev/src/qal/BugzillaHTTPSender.h"
#include "library/dev/src/qal/MinidumpWriter.h"
#include "library/dev/src/qal/QalLog.h"
#include "library/dev/src/qal/ScreenshotAnnotater.h"
#include "library/dev/src/sys/Date.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/sys/ZipArchive.h"

namespace QAL {

const char* const BugReport::kDefaultSupportAddress = "support@lumenfieldpark.example";

namespace {

// The value of "Key:" in a /proc text, trimmed; empty when absent.
std::string ProcField(const std::string& path, const std::string& key)
{
    // The key is compared as a prefix and the colon looked for after it, so the tabs between
    // "model name" and its colon do no harm. The first matching line with a colon wins: on a
    // machine with several processors that is the first one's entry.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::size_t begin = line.find(':', key.size());
        if (begin == std::string::npos)
            continue;
        begin = line.find_first_not_of(" \t", begin + 1);
        return begin == std::string::npos ? std::string() : line.substr(begin);
    }
    return std::string();
}

std::string MemoryText(const std::string& key)
{
    // The extraction stops at the unit, so "2048000 kB" gives 2048000 and then "2000 MB". An
    // absent field is an empty string, fails the extraction and becomes "unknown".
    std::istringstream in(ProcField("/proc/meminfo", key));
    unsigned long long kilobytes = 0;
    if (!(in >> kilobytes))
        return "unknown";
    return std::to_string(kilobytes / 1024) + " MB";
}

std::string OsVersionText()
{
    std::string text;
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line)) {
        // 12 is the length of "PRETTY_NAME=". The quotes are dropped only as a pair; the size
        // check keeps a lone quote from being taken for both ends.
        if (line.compare(0, 12, "PRETTY_NAME=") == 0) {
            text = line.substr(12);
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
        }
    }
    // The kernel's name, release and machine follow the distribution's name after a comma, or
    // stand alone when the release file gave nothing.
    utsname name{};
    if (uname(&name) == 0) {
        if (!text.empty())
            text += ", ";
        text += std::string(name.sysname) + " " + name.release + " " + name.machine;
    }
    return text.empty() ? "unknown" : text;
}

std::string ProcessorText()
{
    std::string model = ProcField("/proc/cpuinfo", "model name");
    if (model.empty())
        model = "unknown";
    // The thread count is 0 when the standard library cannot determine it.
    return model + " (" + std::to_string(std::thread::hardware_concurrency()) + " threads)";
}

} // namespace

// --- attachments

void BugAttachment::Compress()
{
    // The ZIP takes the file's name without its last extension: "/data/game.log" becomes
    // "game.zip" in the temporary directory. The result of AddFile decides whether the attachment
    // counts as compressed.
    const boost::filesystem::path source(path);
    compressedPath = SYS::GetTempPath() + "/" + source.stem().string() + ".zip";
    SYS::Zip zip;
    zip.Open(compressedPath);
    compressed = zip.AddFile(path);
    zip.Close();
}

std::string BugAttachment::GetEffectivePath()
{
    // When compression fails the flag stays false, so the original path is returned and the next
    // call tries again. The content type below follows the same rule, which keeps path and type in
    // step.
    if (compress && !compressed)
        Compress();
    return compressed ? compressedPath : path;
}

std::string BugAttachment::GetEffectiveContentType()
{
    if (compress && !compressed)
        Compress();
    return compressed ? std::string("application/zip") : contentType;
}

// --- the report

BugReport::BugReport() : reportDate(boost::posix_time::microsec_clock::local_time())
{
    // The date is already set by the initializer list; Construct derives the report name and the
    // date entry from it.
    Construct();
}

BugReport::BugReport(const boost::posix_time::ptime& date) : reportDate(date)
{
    Construct();
}

BugReport::~BugReport() = default;

void BugReport::Construct()
{
    reporterEmail = kDefaultSupportAddress;
    const SYS::FileVersion version = SYS::FileVersion::OfProgram();
    productMajor = version.major;
    productMinor = version.minor;
    reportName = FormatReportName(reportDate);
    // With "/tmp" as temporary path and "Game" as application the directory is
    // "/tmp/Game/BugReport"; without an application name the middle part is left out.
    boost::filesystem::path directory(SYS::GetTempPath());
    const std::string application = ApplicationParameters::CurrentApplicationName();
    if (!application.empty())
        directory /= application;
    directory /= "BugReport";
    reportDirectory = directory.generic_string();
    // The archives are written straight into this directory, so it has to exist before anything is
    // saved.
    SYS::CreateDirectories(reportDirectory);

    // These entries use the version and date members, which must be set first. The map sorts by
    // key, so listings come out in alphabetical order and not in the order given here.
    additionalInformation["ProductVersion"] = FormatProductVersion(productMajor, productMinor);
    additionalInformation["ReportDate"] = FormatDate(reportDate);
    additionalInformation["ProductBuildDate"] = FormatDate(SYS::Date().GetValue());
    // The collector counts bytes, hence the division by 1024 * 1024 to match the megabytes of
    // MemoryText.
    additionalInformation["FreeMemory"] = MemoryText("MemAvailable") + " (collector heap " +
                                          std::to_string(SYS::GarbageCollector::GetHeapSize() / (1024 * 1024)) +
                                          " MB)";
    additionalInformation["TotalMemory"] = MemoryText("MemTotal");
    additionalInformation["OsVersion"] = OsVersionText();
    additionalInformation["Processor"] = ProcessorText();
}

// Fixed widths with leading zeros make names sort by time: 5 March 2024, 07:08:09 gives
// "report_20240305_070809". The date parts are types of their own in Boost, so they are cast to
// int to be padded as plain numbers.
std::string BugReport::FormatReportName(const boost::posix_time::ptime& date)
{
    const auto day = date.date();
    const auto time = date.time_of_day();
    return (boost::format("report_%|1$04|%|2$02|%|3$02|_%|4$02|%|5$02|%|6$02|") % int(day.year()) %
            int(day.month()) % int(day.day()) % time.hours() % time.minutes() % time.seconds())
        .str();
}

std::string BugReport::FormatDate(const boost::posix_time::ptime& date)
{
    // Special values such as not_a_date_time have no calendar fields to format.
    if (date.is_special())
        return std::string();
    const auto day = date.date();
    const auto time = date.time_of_day();
    return (boost::format("%|1$04|-%|2$02|-%|3$02| %|4$02|:%|5$02|:%|6$02|") % int(day.year()) %
            int(day.month()) % int(day.day()) % time.hours() % time.minutes() % time.seconds())
        .str();
}

std::string BugReport::FormatProductVersion(uint16_t major, uint16_t minor)
{
    // The minor number is padded to two digits: 2 and 5 give "2.05", 1 and 12 give "1.12".
    return (boost::format("%1%.%2$02d") % major % minor).str();
}

void BugReport::AddAttachment(const BugAttachment& attachment)
{
    // Asking for the effective path may compress the file, which changes the attachment. Doing it
    // on a copy leaves the caller's object alone, and the stored copy remembers a successful
    // compression, so it is not repeated.
    BugAttachment copy = attachment;
    boost::system::error_code error;
    // This overload of exists reports trouble through the error code instead of throwing; a file
    // that cannot be found is dropped without a message.
    if (boost::filesystem::exists(copy.GetEffectivePath(), error))
        attachments.push_back(copy);
}

void BugReport::AttachCrashDump()
{
    const MinidumpWriter* const writer = MinidumpWriter::PeekInstance();
    // The writer's file name is used only once a crash has been recorded.
    if (writer && writer->HasCrashed())
        AddAttachment(BugAttachment(writer->GetCrashFilename(), "Crash dump", "application/octet-stream"));
}

std::string BugReport::GetFullComment() const
{
    // The heading is added even when there are no entries, and the comment itself stays unchanged.
    std::string text = comment;
    text += "\n\n-------------------- Additional information --------------------\n";
    for (const auto& entry : additionalInformation)
        text += entry.first + " = " + entry.second + "\n";
    return text;
}

// Returns the new entry's number, or 0 when no configured sender exists or sending failed.
// Exceptions end here as a log line, since Lua calls this through a plain forwarding method.
uint32_t BugReport::SendToBugzilla()
{
    BugzillaHTTPSender* const sender = BugzillaHTTPSender::PeekInstance();
    if (!sender || !sender->IsConfigured())
        return 0;
    try {
        return sender->SendReport(*this);
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "BugReport", "Could not submit bug to Bugzilla: %s", e.what());
    }
    return 0;
}

bool BugReport::AppendInBugzilla(uint32_t entry)
{
    BugzillaHTTPSender* const sender = BugzillaHTTPSender::PeekInstance();
    if (!sender || !sender->IsConfigured())
        return false;
    try {
        sender->AppendReport(*this, entry);
        // Reached only if the sender did not throw, so true means that AppendReport ran to its
        // end.
        return true;
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "BugReport", "Could not append report to Bugzilla bug: %s", e.what());
    }
    return false;
}

// --- Lua

int BugReport::LuaAttach(lua_State* L, bool compress)
{
    // Arguments first: a Lua error must not meet live C++ objects.
    luaL_checkstring(L, 2);
    // Index 1 is the table the method is called on, so the arguments start at 2. Content type and
    // description may be nil or missing; once these checks pass, the lua_tostring calls below
    // cannot return null.
    if (!lua_isnoneornil(L, 3))
        luaL_checkstring(L, 3);
    if (!lua_isnoneornil(L, 4))
        luaL_checkstring(L, 4);
    {
        const std::string path = lua_tostring(L, 2);
        const std::string contentType = lua_isnoneornil(L, 3) ? "application/octet-stream" : lua_tostring(L, 3);
        // Without a description the path serves as one.
        const std::string description = lua_isnoneornil(L, 4) ? path : lua_tostring(L, 4);
        AddAttachment(BugAttachment(path, description, contentType, compress));
    }
    return 0;
}

int BugReport::LuaAttachFile(lua_State* L)
{
    return LuaAttach(L, false);
}

int BugReport::LuaAttachCompressedFile(lua_State* L)
{
    return LuaAttach(L, true);
}

int BugReport::LuaAddInfo(lua_State* L)
{
    // Checked before any string is built, for the reason given in LuaAttach.
    luaL_checkstring(L, 2);
    {
        const std::string key = lua_tostring(L, 2);
        std::string value;
        // Turns whatever the script passed into text. Types without a useful text form, such as
        // tables and functions, are recorded by their type name.
        switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            std::size_t length = 0;
            // lua_tolstring converts a number in place, so it works on a pushed copy and the
            // argument keeps its type. The text is copied with its length, which preserves
            // embedded zeros, before the pop gives up the Lua string.
            lua_pushvalue(L, 3);
            const char* const text = lua_tolstring(L, -1, &length);
            value.assign(text, length);
            lua_pop(L, 1);
            break;
        }
        case LUA_TBOOLEAN: value = lua_toboolean(L, 3) ? "true" : "false"; break;
        case LUA_TNIL:
        case LUA_TNONE: value = "nil"; break;
        default: value = luaL_typename(L, 3);
        }
        // An existing entry with this key is replaced, including those that Construct filled in.
        additionalInformation[key] = value;
    }
    return 0;
}

int BugReport::LuaOpenScreenshotAnnotationDialog(lua_State* L)
{
    luaL_checkstring(L, 2);
    {
        LuaPlus::LuaState* const state = LuaPlus::LuaState::CastState(L);
        const std::string path = lua_tostring(L, 2);
        const LuaPlus::LuaObject callback(state, L, 3);
        // The third argument is handed on as the callback, without a check of its type here.
        ScreenshotAnnotater::Create(path, callback)->Show(state);
    }
    return 0;
}

bool BugReport::LuaAppendInBugzilla(double entry)
{
    // Lua numbers are doubles, and converting a negative one to unsigned is undefined in C++, so
    // it becomes 0. Fractions are cut off: 12.7 means entry 12.
    return AppendInBugzilla(entry < 0 ? 0u : static_cast<uint32_t>(entry));
}

std::string BugReport::LuaSaveArchive()
{
    return BugReportArchiver::SaveArchive(*this);
}

void BugReport::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    // A null pointer that only carries the class type into the registrations; the table is tied to
    // this report by BindObject.
    BugReport* const self = nullptr;
    table.SetString("ReportName", reportName.c_str());
    table.SetString("ReportDir", reportDirectory.c_str());
    LuaPlus::BindObject(table, this);
    // Methods registered as functors read the Lua stack themselves, which allows optional or mixed
    // arguments; the direct ones have ordinary C++ parameters.
    table.RegisterObjectFunctor("AttachFile", &BugReport::LuaAttachFile);
    table.RegisterObjectFunctor("AttachCompressedFile", &BugReport::LuaAttachCompressedFile);
    table.RegisterObjectFunctor("AddInfo", &BugReport::LuaAddInfo);
    table.RegisterObjectDirect("GetInfo", self, &BugReport::GetInfo);
    table.RegisterObjectDirect("SetTitle", self, &BugReport::SetTitle);
    table.RegisterObjectDirect("SetComment", self, &BugReport::SetComment);
    table.RegisterObjectDirect("SetReporterEmail", self, &BugReport::SetReporterEmail);
    table.RegisterObjectDirect("SaveArchive", self, &BugReport::LuaSaveArchive);
    table.RegisterObjectDirect("SendToBugzilla", self, &BugReport::LuaSendToBugzilla);
    table.RegisterObjectDirect("AppendInBugzilla", self, &BugReport::LuaAppendInBugzilla);
    table.RegisterObjectDirect("AttachCrashDump", self, &BugReport::AttachCrashDump);
    table.RegisterObjectFunctor("OpenScreenshotAnnotationDialog", &BugReport::LuaOpenScreenshotAnnotationDialog);
    // The subtables "CrashHandler" and "Bugzilla" appear only if their singletons exist at this
    // moment, so scripts must be ready to find them missing.
    if (MinidumpWriter* const writer = MinidumpWriter::PeekInstance()) {
        LuaPlus::LuaObject crashHandler = table.CreateTable("CrashHandler");
        writer->RegisterLuaMethods(crashHandler);
    }
    if (BugzillaHTTPSender* const sender = BugzillaHTTPSender::PeekInstance()) {
        LuaPlus::LuaObject bugzilla = table.CreateTable("Bugzilla");
        sender->RegisterLuaMethods(bugzilla);
    }
}

// --- archive

std::string BugReportArchiver::SaveArchive(const BugReport& report)
{
    // Both names start with the report name, for example "report_20240305_070809_archive.zip" and
    // "report_20240305_070809_infos.txt". The text file stays in the directory next to the
    // archive.
    const std::string archivePath = report.GetReportDirectory() + "/" + report.GetReportName() + "_archive.zip";
    const std::string infoPath = report.GetReportDirectory() + "/" + report.GetReportName() + "_infos.txt";
    SYS::Zip zip;
    zip.Open(archivePath);
    {
        std::ofstream info(infoPath, std::ios::binary | std::ios::trunc);
        if (info) {
            try {
                {
                    // The XML archive writes its closing tags in its destructor, so it must end
                    // before the stream is closed, and the stream must be closed before the ZIP
                    // reads the file. Without this order "report.txt" could be cut short.
                    boost::archive::xml_oarchive archive(info);
                    archive << boost::serialization::make_nvp("BugReport", report);
                }
                info.close();
                zip.AddFileAs(infoPath, "report.txt");
            } catch (const std::exception& e) {
                // A failure here costs only the text entry; the attachments are still packed.
                SYS_LOG_ERROR(logger, "BugReport", "Cannot write %s (%s)", infoPath.c_str(), e.what());
            }
        }
    }
    // The original files go in, not their compressed copies, since the archive is a ZIP already.
    for (const BugAttachment& attachment : report.GetAttachments())
        zip.AddFile(attachment.GetPath());
    zip.Close();
    return archivePath;
}

} // namespace QAL
