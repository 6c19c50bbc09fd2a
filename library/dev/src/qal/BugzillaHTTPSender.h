#pragma once

#include <cstdint>
#include <exception>
#include <map>
#include <string>

#include "platform/luaplus/LuaKind.h"
#include "library/dev/src/sys/Singleton.h"

namespace LuaPlus {
class LuaObject;
}

namespace QAL {

class BugAttachment;
class BugReport;

class BugzillaException : public std::exception
{
public:
    explicit BugzillaException(const std::string& message) : message(message) {}
    const char* what() const noexcept override { return message.c_str(); }

private:
    std::string message;
};

// Files bug reports in the QA staff's bug tracker through its web forms.
// The password is kept for the session only: the user file holds the login
// (a password found there in the clear is still read).
class BugzillaHTTPSender : public SYS::Singleton<BugzillaHTTPSender>, public virtual LuaPlus::Bound
{
public:
    static const char* const kUserFileName;
    static const char* const kSharedFileName;
    static const char* const kSharedFallbackFileName;

    void LoadConfiguration();
    std::string GetParameter(const std::string& name) const;
    void SetLoginAndPassword(const std::string& login, const std::string& password);
    bool IsConfigured() const;
    bool AreLoginAndPasswordValid();

    uint32_t SubmitNewBugWithoutAttachments(const BugReport& report);
    void AttachFile(uint32_t entry, BugAttachment& attachment, const std::string& comment);
    void AttachAll(const BugReport& report, uint32_t entry, const std::string& comment);
    uint32_t SendReport(const BugReport& report);
    void AppendReport(const BugReport& report, uint32_t entry);
    void OpenEntryPage(uint32_t entry);

    void RegisterLuaMethods(LuaPlus::LuaObject& table);

    // Reads one configuration file; false when missing or no XML.
    bool ReadConfigurationFile(const std::string& path);
    bool ReadConfigurationText(const std::string& text);
    // The user file's path in the application-data directory.
    static std::string GetUserFilePath();

    // The text of the page's first <title> element; false when it has none.
    static bool FindPageTitle(const std::string& page, std::string& title);
    // The digits after "<title>Bug " of the page; throws on none.
    static uint32_t ParseEntryNumber(const std::string& page);

    // What the system shell is asked to open; tests replace it.
    using Opener = void (*)(const std::string& address);
    static void SetPageOpener(Opener opener);

private:
    // The Lua side reads every parameter but the password.
    std::string GetParameterForLua(const std::string& name) const;
    void WriteUserFile() const;
    std::string PostForm(const std::string& path, const std::string& body, const std::string& contentType,
                         int& status, std::string& reason);

    std::map<std::string, std::string> parameters;
};

} // namespace QAL
