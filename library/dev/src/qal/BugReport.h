#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "library/dev/src/sys/GarbageCollector.h"

struct lua_State;

namespace LuaPlus {
class LuaObject;
}

namespace QAL {

// One file of a report; a file marked for compression travels as a ZIP of
// itself in the temporary directory.
class BugAttachment
{
public:
    BugAttachment() = default;
    explicit BugAttachment(const std::string& path, const std::string& description = std::string(),
                           const std::string& contentType = "application/octet-stream", bool compress = false)
        : path(path), description(description), contentType(contentType), compress(compress)
    {
    }

    const std::string& GetPath() const { return path; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetContentType() const { return contentType; }
    bool IsCompress() const { return compress; }
    bool IsCompressed() const { return compressed; }
    const std::string& GetCompressedPath() const { return compressedPath; }

    // Compresses first when asked and not done yet.
    std::string GetEffectivePath();
    std::string GetEffectiveContentType();
    void Compress();

private:
    std::string path;
    std::string description;
    std::string contentType = "application/octet-stream";
    bool compress = false;
    bool compressed = false;
    std::string compressedPath;
};

// A problem report: title, comment, facts about the program and the machine,
// and files. Lives on the collected heap while its Lua table refers to it.
class BugReport : public SYS::GcObject
{
public:
    using InfoMap = std::map<std::string, std::string>;

    static const char* const kDefaultSupportAddress;

    BugReport();
    // A report dated `date` (local time); tests choose the date.
    explicit BugReport(const boost::posix_time::ptime& date);
    ~BugReport() override;

    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);

    const std::string& GetTitle() const { return title; }
    void SetTitle(const std::string& value) { title = value; }
    const std::string& GetComment() const { return comment; }
    void SetComment(const std::string& value) { comment = value; }
    const std::string& GetReporterEmail() const { return reporterEmail; }
    void SetReporterEmail(const std::string& value) { reporterEmail = value; }
    const boost::posix_time::ptime& GetReportDate() const { return reportDate; }
    const std::string& GetReportName() const { return reportName; }
    const std::string& GetReportDirectory() const { return reportDirectory; }
    const InfoMap& GetAdditionalInformation() const { return additionalInformation; }
    void SetInfo(const std::string& key, const std::string& value) { additionalInformation[key] = value; }
    // A missing key is added with an empty value.
    std::string GetInfo(const std::string& key) { return additionalInformation[key]; }
    const std::vector<BugAttachment>& GetAttachments() const { return attachments; }

    void AddAttachment(const BugAttachment& attachment);
    void AttachCrashDump();
    std::string GetFullComment() const;
    uint32_t SendToBugzilla();
    bool AppendInBugzilla(uint32_t entry);

    static std::string FormatReportName(const boost::posix_time::ptime& date);
    static std::string FormatDate(const boost::posix_time::ptime& date);
    static std::string FormatProductVersion(uint16_t major, uint16_t minor);

    template <class Archive>
    void serialize(Archive& archive, unsigned /*version*/)
    {
        archive& boost::serialization::make_nvp("Title", title);
        archive& boost::serialization::make_nvp("Comment", comment);
        archive& boost::serialization::make_nvp("AdditionalInfos", additionalInformation);
    }

private:
    void Construct();
    int LuaAttachFile(lua_State* L);
    int LuaAttachCompressedFile(lua_State* L);
    int LuaAttach(lua_State* L, bool compress);
    int LuaAddInfo(lua_State* L);
    int LuaOpenScreenshotAnnotationDialog(lua_State* L);
    uint32_t LuaSendToBugzilla() { return SendToBugzilla(); }
    bool LuaAppendInBugzilla(double entry);
    std::string LuaSaveArchive();

    std::string title;
    std::string comment;
    std::string reporterEmail;
    boost::posix_time::ptime reportDate;
    uint16_t productMajor = 0;
    uint16_t productMinor = 0;
    std::string reportName;
    std::string reportDirectory;
    InfoMap additionalInformation;
    std::vector<BugAttachment> attachments;
};

// Writes a report and its files as one ZIP archive in the report directory.
class BugReportArchiver
{
public:
    // The archive's path, also when writing it failed.
    static std::string SaveArchive(const BugReport& report);
};

} // namespace QAL
