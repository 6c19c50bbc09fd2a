#pragma once

#include <string>

namespace QAL {

class BugReport;

// Mails a report with its files to the support staff over SMTP, without
// authentication. The server is "host" (port 25) or "host:port".
class BugReportSmtpSender
{
public:
    static const unsigned short kDefaultPort = 25;

    BugReportSmtpSender() = default;
    virtual ~BugReportSmtpSender() = default;

    void SetMailServer(const std::string& server) { mailServer = server; }
    void SetRecipient(const std::string& address) { recipient = address; }
    void SetReport(BugReport* value) { report = value; }
    bool IsSent() const { return sent; }

    void Send();

private:
    bool sent = false;
    std::string mailServer;
    std::string recipient;
    BugReport* report = nullptr;
};

} // namespace QAL
