/*
 * Files reports with a Bugzilla server by submitting its web forms. Parameters come from
 * configuration files and supply the server address, the login and the preset form fields. A new
 * report is posted first, its number is read from the title of the answer page, and the
 * attachments are then posted to that number; appending starts at the attachments. Titles of the
 * returned pages decide between success and failure. Errors of submission leave as
 * BugzillaException with the password masked, and the entry's page is opened at the end.
 */
#include "library/dev/src/qal/BugzillaHTTPSender.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/lexical_cast.hpp>

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/HTMLForm.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/qal/BugReport.h"
#include "library/dev/src/qal/QalLog.h"
#include "library/dev/src/sys/CloseOnExec.h"
#include "library/dev/src/sys/TlsClientContext.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/Unicode.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/sys/ZipArchive.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

namespace QAL {

const char* const BugzillaHTTPSender::kUserFileName = "Bugzilla_Config.xml";
// Both shared names are relative, so they are looked up from the current working directory.
const char* const BugzillaHTTPSender::kSharedFileName = "QA_Reporting_Config.xml";
const char* const BugzillaHTTPSender::kSharedFallbackFileName = "../debug/QA_Reporting_Config.xml";

namespace {

// These names serve twice, as element names in the configuration files and as field names in the
// server's forms.
const char* const kLogin = "Bugzilla_login";
const char* const kPassword = "Bugzilla_password";

void OpenWithShell(const std::string& address)
{
    SYS::OpenWithShell(address);
}

// One opener for the whole process, replaceable through SetPageOpener.
BugzillaHTTPSender::Opener pageOpener = &OpenWithShell;

// The password entered in this run: the sender is re-created at every module
// switch and the user file does not keep it.
struct SessionCredentials
{
    std::string login;
    std::string password;
};
SessionCredentials& Session()
{
    // Created on first use and kept until the program ends, so it outlives any single sender.
    static SessionCredentials session;
    return session;
}

// Report texts go into the form fields in Latin-1; parameters are sent as they were read.
std::string ToLatin1(const std::string& utf8)
{
    std::string latin1;
    SYS::Unicode::Utf8ToLatin1(utf8, latin1);
    return latin1;
}

// Works in a single pass over the input, so the ampersands of entities it has just inserted are
// not escaped again.
std::string EscapeXml(const std::string& text)
{
    std::string result;
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&apos;"; break;
        default: result += c;
        }
    }
    return result;
}

std::unique_ptr<Poco::Net::HTTPClientSession> OpenSession(const Poco::URI& uri)
{
    if (uri.getScheme() == "https") {
        // The system's authorities, the name checked in the handshake.
        return std::make_unique<SYS::CloseOnExecSession<Poco::Net::HTTPSClientSession>>(
            uri.getHost(), uri.getPort(), SYS::TlsClientContext(uri.getHost()));
    }
    // The callers catch this as a Poco exception, so a mistyped scheme is reported like any other
    // connection error.
    if (uri.getScheme() != "http")
        throw Poco::Net::NetException("Unsupported scheme " + uri.getScheme());
    return std::make_unique<SYS::CloseOnExecSession<Poco::Net::HTTPClientSession>>(uri.getHost(), uri.getPort());
}

} // namespace

void BugzillaHTTPSender::SetPageOpener(Opener opener)
{
    // Passing null brings the default opener back, so pageOpener can be called without a check.
    pageOpener = opener ? opener : &OpenWithShell;
}

std::string BugzillaHTTPSender::GetUserFilePath()
{
    return SYS::GetApplicationDataPath() + "/" + kUserFileName;
}

bool BugzillaHTTPSender::ReadConfigurationText(const std::string& text)
{
    // Each successful Initialize is matched by a Terminate on both ways out, and the document is
    // deleted before the parser shuts down.
    if (!XML::Initialize())
        return false;
    XML::XMLDocument* const document = XML::XMLDocument::ParseBufferWithoutStylesheet(text.data(), text.size());
    if (!document) {
        XML::Terminate();
        return false;
    }
    const XML::Element* const root = document->GetRoot();
    if (root && root->IsNamed("config")) {
        // Child elements of "config" become parameters under their own names, and a later value
        // replaces an earlier one. Empty elements are skipped, so a file cannot blank out a value
        // that another file has set.
        for (const XML::Element* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
            const std::string value = child->GetText();
            if (!value.empty())
                parameters[child->GetName()] = value;
        }
    }
    delete document;
    XML::Terminate();
    // True means that the text could be parsed, even if its root was not "config" and nothing was
    // taken from it.
    return true;
}

bool BugzillaHTTPSender::ReadConfigurationFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ReadConfigurationText(text);
}

void BugzillaHTTPSender::LoadConfiguration()
{
    // Later sources override earlier ones. The fallback is tried only when the first shared file
    // cannot be read or parsed.
    if (!ReadConfigurationFile(kSharedFileName))
        ReadConfigurationFile(kSharedFallbackFileName);
    // Login and password are personal: whatever the shared files gave is discarded before the
    // user's own file is read.
    parameters[kLogin].clear();
    parameters[kPassword].clear();
    ReadConfigurationFile(GetUserFilePath());
    const SessionCredentials& session = Session();
    // The remembered password is used only if none was loaded and the login is still the one it
    // was entered for; otherwise it would be sent with another account.
    if (parameters[kPassword].empty() && !session.password.empty() && parameters[kLogin] == session.login)
        parameters[kPassword] = session.password;
}

std::string BugzillaHTTPSender::GetParameter(const std::string& name) const
{
    // Uses find because the method is const; an unknown name reads as empty, the same as a
    // parameter without a value.
    const auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

std::string BugzillaHTTPSender::GetParameterForLua(const std::string& name) const
{
    // Scripts may read the other parameters, but asking for the password gives an empty string.
    return name == kPassword ? std::string() : GetParameter(name);
}

void BugzillaHTTPSender::SetLoginAndPassword(const std::string& login, const std::string& password)
{
    parameters[kLogin] = login;
    parameters[kPassword] = password;
    // Kept for the senders created later in this run, because the file written next holds the
    // login alone.
    Session() = SessionCredentials{login, password};
    WriteUserFile();
}

void BugzillaHTTPSender::WriteUserFile() const
{
    // No secret store here: the password is not written at all.
    std::ofstream out(GetUserFilePath(), std::ios::binary | std::ios::trunc);
    // The password element is written empty; ReadConfigurationText skips empty elements, so
    // reading the file back leaves the password unset.
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<config>\r\n\t<Bugzilla_login>"
        << EscapeXml(GetParameter(kLogin)) << "</Bugzilla_login>\r\n\t<Bugzilla_password>"
        << "</Bugzilla_password>\r\n</config>";
    // Checked once after writing, which also covers a file that could not be opened.
    if (!out)
        SYS_LOG_ERROR(logger, "BugzillaHTTPSender", "Cannot write %s", GetUserFilePath().c_str());
}

bool BugzillaHTTPSender::IsConfigured() const
{
    // All three are required before a request is made; right after a program start the password is
    // usually the missing one, until the user enters it.
    return !GetParameter(kLogin).empty() && !GetParameter(kPassword).empty() && !GetParameter("url").empty();
}

bool BugzillaHTTPSender::FindPageTitle(const std::string& page, std::string& title)
{
    // A plain search: a regular expression over a whole page can exhaust the stack.
    const std::size_t open = page.find("<title>");
    if (open == std::string::npos)
        return false;
    // 7 is the length of the opening tag, so the title starts right behind it. The output is left
    // untouched when either tag is missing.
    const std::size_t begin = open + 7;
    const std::size_t close = page.find("</title>", begin);
    if (close == std::string::npos)
        return false;
    title = page.substr(begin, close - begin);
    return true;
}

uint32_t BugzillaHTTPSender::ParseEntryNumber(const std::string& page)
{
    // Reads the digits that follow "Bug " at the start of the title, 11 characters after the
    // match: a title "Bug 1234 Submitted" gives 1234.
    const std::size_t open = page.find("<title>Bug ");
    std::string digits;
    if (open != std::string::npos) {
        for (std::size_t i = open + 11; i < page.size() && page[i] >= '0' && page[i] <= '9'; ++i)
            digits += page[i];
    }
    // With no digits, or a number too large for 32 bits, the cast throws, and
    // SubmitNewBugWithoutAttachments turns that into a BugzillaException.
    return boost::lexical_cast<uint32_t>(digits);
}

namespace {

// Error texts never carry the credentials the request held.
std::string Scrub(std::string text, const std::string& password)
{
    // The password may appear as typed or percent-encoded as in an address, so both forms are
    // masked: for "a&b" these are "a&b" and "a%26b". An empty password leaves nothing to mask.
    if (!password.empty()) {
        boost::algorithm::replace_all(text, password, "***");
        std::string encoded;
        Poco::URI::encode(password, "!#$&'()*+,/:;=?@[]", encoded);
        boost::algorithm::replace_all(text, encoded, "***");
    }
    return text;
}

} // namespace

// Logs in with the configured account and looks at the page that comes back. False covers a
// refused login, an unreachable server and a missing configuration alike; only exceptions leave a
// log line.
bool BugzillaHTTPSender::AreLoginAndPasswordValid()
{
    if (!IsConfigured())
        return false;
    try {
        Poco::URI uri(GetParameter("url") + "/index.cgi");
        std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri);
        Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, uri.getPathAndQuery(),
                                       Poco::Net::HTTPMessage::HTTP_1_1);
        Poco::Net::HTMLForm form;
        form.set(kLogin, GetParameter(kLogin));
        form.set(kPassword, GetParameter(kPassword));
        // For a GET request this puts the form fields into the request's address, so there is no
        // body to write afterwards.
        form.prepareSubmit(request);
        session->sendRequest(request);
        Poco::Net::HTTPResponse response;
        std::istream& in = session->receiveResponse(response);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
            return false;
        std::string page;
        Poco::StreamCopier::copyToString(in, page);
        std::string title;
        // The login counts as accepted when the page title contains "Main Page".
        return FindPageTitle(page, title) && title.find("Main Page") != std::string::npos;
    } catch (const Poco::Exception& e) {
        SYS_LOG_ERROR(logger, "BugzillaHTTPSender", "Exception: %s",
                      Scrub(e.displayText(), GetParameter(kPassword)).c_str());
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "BugzillaHTTPSender", "Exception: %s",
                      Scrub(e.what(), GetParameter(kPassword)).c_str());
    }
    return false;
}

std::string BugzillaHTTPSender::PostForm(const std::string& path, const std::string& body,
                                         const std::string& contentType, int& status, std::string& reason)
{
    // Sends a ready-made body and returns the answer page. Status and reason go back through the
    // references, and judging them is left to the caller; connection errors pass through as
    // exceptions.
    Poco::URI uri(GetParameter("url") + path);
    std::unique_ptr<Poco::Net::HTTPClientSession> session = OpenSession(uri);
    Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, uri.getPathAndQuery(),
                                   Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType(contentType);
    // The body is complete in memory, so its exact length is announced instead of sending it in
    // chunks.
    request.setChunkedTransferEncoding(false);
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session->sendRequest(request) << body;
    Poco::Net::HTTPResponse response;
    std::istream& in = session->receiveResponse(response);
    status = response.getStatus();
    reason = response.getReason();
    std::string page;
    // The page is read for status 200 only; otherwise the caller gets an empty string.
    if (status == Poco::Net::HTTPResponse::HTTP_OK)
        Poco::StreamCopier::copyToString(in, page);
    return page;
}

namespace {

// The whole form in memory, with the content type its encoding gives.
std::string EncodeForm(Poco::Net::HTMLForm& form, std::string& contentType)
{
    // This request is never sent. It exists so that the form can choose its content type, which
    // for multipart forms includes the boundary that form.write then uses; type and body must
    // therefore come from the same form object.
    Poco::Net::HTTPRequest probe(Poco::Net::HTTPRequest::HTTP_POST, "/", Poco::Net::HTTPMessage::HTTP_1_1);
    form.prepareSubmit(probe);
    contentType = probe.getContentType();
    std::ostringstream out;
    form.write(out);
    return out.str();
}

// Marked as not returning, so the catch blocks of functions with a result need no return
// statement.
[[noreturn]] void Rethrow(const std::string& description, const std::string& password)
{
    throw BugzillaException("HTTP connection failed, " + Scrub(description, password));
}

} // namespace

uint32_t BugzillaHTTPSender::SubmitNewBugWithoutAttachments(const BugReport& report)
{
    try {
        Poco::Net::HTMLForm form;
        // These fields are copied from the configuration under the same names; one that is not
        // configured is sent empty.
        for (const char* name : {kLogin, kPassword, "GoAheadAndLogin", "bug_status", "bug_file_loc", "product",
                                 "version", "component", "rep_platform", "op_sys", "priority", "bug_severity"})
            form.set(name, GetParameter(name));
        form.set("short_desc", ToLatin1(report.GetTitle()));
        form.set("comment", ToLatin1(report.GetFullComment()));
        std::string contentType;
        const std::string body = EncodeForm(form, contentType);
        int status = 0;
        std::string reason;
        const std::string page = PostForm("/post_bug.cgi", body, contentType, status, reason);
        // Thrown inside the try block on purpose of the common path: the handler below wraps it,
        // so the final text reads "HTTP connection failed, HTTP error : " and the reason.
        if (status != Poco::Net::HTTPResponse::HTTP_OK)
            throw std::runtime_error("HTTP error : " + reason);
        std::string title;
        // If the page has no title the string stays empty and fails the test below, so an
        // unexpected page counts as a failed submission.
        FindPageTitle(page, title);
        if (!boost::algorithm::ends_with(title, "Submitted"))
            throw std::runtime_error("Bug submission failed with bugzilla message : " + title);
        const uint32_t entry = ParseEntryNumber(page);
        SYS_LOG_INFO(logger, "BugzillaHTTPSender", "Created bug %d", static_cast<int>(entry));
        return entry;
    } catch (const Poco::Exception& e) {
        Rethrow(e.displayText(), GetParameter(kPassword));
    } catch (const std::exception& e) {
        Rethrow(e.what(), GetParameter(kPassword));
    }
}

void BugzillaHTTPSender::AttachFile(uint32_t entry, BugAttachment& attachment, const std::string& comment)
{
    try {
        Poco::Net::HTMLForm form(Poco::Net::HTMLForm::ENCODING_MULTIPART);
        for (const char* name : {kLogin, kPassword, "GoAheadAndLogin", "action", "contenttypemethod"})
            form.set(name, GetParameter(name));
        form.set("bugid", std::to_string(entry));
        // This may compress the file and update the attachment, which is why the parameter is not
        // const. The type is asked for afterwards and matches the file actually sent.
        const std::string path = attachment.GetEffectivePath();
        const std::string contentType = attachment.GetEffectiveContentType();
        form.set("contenttypeentry", contentType);
        form.set("description", ToLatin1(attachment.GetDescription()));
        form.set("comment", ToLatin1(comment));
        // Without a slash the search gives npos, and adding 1 wraps to 0, so the whole path is the
        // name; "/tmp/a.zip" gives "a.zip".
        const std::string fileName = path.substr(path.find_last_of('/') + 1);
        // The form takes ownership of the part source.
        form.addPart("data", new Poco::Net::FilePartSource(path, fileName, contentType));
        std::string formType;
        const std::string body = EncodeForm(form, formType);
        int status = 0;
        std::string reason;
        const std::string page = PostForm("/attachment.cgi", body, formType, status, reason);
        if (status != Poco::Net::HTTPResponse::HTTP_OK)
            return;
        std::string title;
        FindPageTitle(page, title);
        if (!boost::algorithm::ends_with(title, "Submitted"))
            throw std::runtime_error("Attachment failed with bugzilla message : " + title);
        SYS_LOG_INFO(logger, "BugzillaHTTPSender", "Attached %s to bug %d", attachment.GetDescription().c_str(),
                     static_cast<int>(entry));
    } catch (const Poco::Exception& e) {
        Rethrow(e.displayText(), GetParameter(kPassword));
    } catch (const std::exception& e) {
        Rethrow(e.what(), GetParameter(kPassword));
    }
}

void BugzillaHTTPSender::AttachAll(const BugReport& report, uint32_t entry, const std::string& comment)
{
    // The comment goes with the first upload and is then cleared, so that it does not appear again
    // with the following files.
    std::string currentComment = comment;
    bool anyCompressed = false;
    for (const BugAttachment& attachment : report.GetAttachments()) {
        if (attachment.IsCompress()) {
            // Files marked for compression are held back here and sent together as one ZIP after
            // the others.
            anyCompressed = true;
            continue;
        }
        BugAttachment copy = attachment;
        AttachFile(entry, copy, currentComment);
        currentComment.clear();
    }
    if (!anyCompressed)
        return;
    const std::string archivePath = report.GetReportDirectory() + "/" + report.GetReportName() + "_info.zip";
    {
        SYS::Zip zip;
        zip.Open(archivePath);
        // Packs the original files, so the archive does not contain further ZIPs made from them.
        for (const BugAttachment& attachment : report.GetAttachments()) {
            if (attachment.IsCompress())
                zip.AddFile(attachment.GetPath());
        }
        // The archive must be closed before AttachFile reads it from disk.
        zip.Close();
    }
    // Not marked for compression itself, so it is uploaded as it is.
    BugAttachment info(archivePath, "Info", "application/zip");
    AttachFile(entry, info, currentComment);
}

uint32_t BugzillaHTTPSender::SendReport(const BugReport& report)
{
    // Comes first because the attachments need the entry's number. If one of them fails, the
    // exception leaves an entry that already exists on the server, and its page is not opened.
    const uint32_t entry = SubmitNewBugWithoutAttachments(report);
    AttachAll(report, entry, std::string());
    OpenEntryPage(entry);
    return entry;
}

void BugzillaHTTPSender::AppendReport(const BugReport& report, uint32_t entry)
{
    // An existing entry keeps its own title, so this report's title becomes the first line of the
    // comment, followed by a blank line.
    std::string comment;
    if (!report.GetTitle().empty())
        comment = report.GetTitle() + "\n\n";
    comment += report.GetFullComment();
    AttachAll(report, entry, comment);
    OpenEntryPage(entry);
}

void BugzillaHTTPSender::OpenEntryPage(uint32_t entry)
{
    pageOpener(GetParameter("url") + "/show_bug.cgi?id=" + std::to_string(entry));
}

void BugzillaHTTPSender::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    BugzillaHTTPSender* const self = nullptr;
    LuaPlus::BindObject(table, this);
    // Scripts get the variant that withholds the password under the plain name "GetParameter".
    table.RegisterObjectDirect("GetParameter", self, &BugzillaHTTPSender::GetParameterForLua);
    table.RegisterObjectDirect("SetLoginAndPassword", self, &BugzillaHTTPSender::SetLoginAndPassword);
    table.RegisterObjectDirect("AreLoginAndPasswordValid", self, &BugzillaHTTPSender::AreLoginAndPasswordValid);
}

} // namespace QAL
