/*
 * Turns a report into one mail message and hands it to an SMTP server. The title becomes the
 * subject, the full comment the body, and the attachments follow as Base64 parts. Server,
 * recipient and report must be set before Send; failures are logged rather than thrown, so callers
 * learn the outcome from IsSent.
 */
#include "library/dev/src/qal/BugReportSmtpSender.h"

#include <boost/filesystem/path.hpp>

#include <Poco/Exception.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/SMTPClientSession.h>
#include <Poco/Net/StringPartSource.h>
#include <Poco/NumberParser.h>

#include "library/dev/src/qal/BugReport.h"
#include "library/dev/src/qal/QalLog.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/Unicode.h"

namespace QAL {

void BugReportSmtpSender::Send()
{
    if (!report)
        return;
    Poco::Net::MailMessage message;
    std::string subject;
    // The subject is converted because the encoded word names ISO-8859-1 as its character set; the
    // body stays UTF-8 and says so in its content type.
    SYS::Unicode::Utf8ToLatin1(report->GetTitle(), subject);
    message.setSubject(Poco::Net::MailMessage::encodeWord(subject, "ISO-8859-1"));
    message.setSender(report->GetReporterEmail());
    // The message takes ownership of the part sources created here and below.
    message.addContent(new Poco::Net::StringPartSource(report->GetFullComment(), "text/plain;charset=UTF-8"),
                       Poco::Net::MailMessage::ENCODING_QUOTED_PRINTABLE);
    message.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, recipient));
    // A copy, because finding the effective path may compress a file and so change the attachment,
    // which the report exposes as const.
    std::vector<BugAttachment> attachments = report->GetAttachments();
    for (BugAttachment& attachment : attachments) {
        // Caught per file, so one that cannot be opened is logged and the mail goes out with the
        // rest.
        try {
            const std::string path = attachment.GetEffectivePath();
            const std::string contentType = attachment.GetEffectiveContentType();
            message.addAttachment(boost::filesystem::path(path).filename().string(),
                                  new Poco::Net::FilePartSource(path, contentType),
                                  Poco::Net::MailMessage::ENCODING_BASE64);
        } catch (const Poco::Exception& e) {
            SYS_LOG_ERROR(logger, "BugReportSmtpSender", "Exception: %s", e.displayText().c_str());
        } catch (const std::exception& e) {
            SYS_LOG_ERROR(logger, "BugReportSmtpSender", "Exception: %s", e.what());
        }
    }
    try {
        std::string host = mailServer;
        Poco::UInt16 port = kDefaultPort;
        const std::size_t colon = mailServer.rfind(':');
        // A port is split off only when there is exactly one colon: "host:2525" gives port 2525,
        // while an IPv6 address with several colons is kept whole and uses the default port.
        if (colon != std::string::npos && mailServer.find(':') == colon) {
            host = mailServer.substr(0, colon);
            unsigned value = 0;
            // The range is checked before the value is narrowed to 16 bits. The exception is
            // caught below, so a bad port means a log line and no connection.
            if (!Poco::NumberParser::tryParseUnsigned(mailServer.substr(colon + 1), value) || value == 0 ||
                value > 65535)
                throw Poco::InvalidArgumentException("Bad mail server port in " + mailServer);
            port = static_cast<Poco::UInt16>(value);
        }
        Poco::Net::SMTPClientSession session(host, port);
        session.login();
        session.sendMessage(message);
        session.close();
        // Set last, after the session has closed without an exception.
        sent = true;
    } catch (const Poco::Exception& e) {
        SYS_LOG_ERROR(logger, "BugReportSmtpSender", "Could not send bug report (%s)", e.displayText().c_str());
    } catch (const std::exception& e) {
        SYS_LOG_ERROR(logger, "BugReportSmtpSender", "Could not send bug report (%s)", e.what());
    }
}

} // namespace QAL
