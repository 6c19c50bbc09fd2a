#pragma once

#include <mutex>
#include <string>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <Poco/Crypto/X509Certificate.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/InvalidCertificateHandler.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/VerificationErrorArgs.h>

namespace SYS {

namespace Detail {
inline std::string& LastCertificateError()
{
    thread_local std::string text;
    return text;
}

// Refuses every certificate that fails verification, and keeps OpenSSL's
// reason for the thread whose handshake it was: the TLS exception itself
// says only that the handshake failed.
class RefusingCertificateHandler : public Poco::Net::InvalidCertificateHandler
{
public:
    RefusingCertificateHandler() : InvalidCertificateHandler(false) {}
    void onInvalidCertificate(const void*, Poco::Net::VerificationErrorArgs& error) override
    {
        std::string text = error.errorMessage();
        const std::string name = error.certificate().commonName();
        if (!name.empty())
            text += " (certificate of " + name + ")";
        LastCertificateError() = text;
        error.setIgnoreError(false);
    }
};
} // namespace Detail

// Why the last certificate refused on this thread was refused, as OpenSSL
// words it ("certificate has expired", "self-signed certificate"...); empty
// when none was since the last call, which clears it.
inline std::string TakeCertificateError()
{
    std::string text;
    text.swap(Detail::LastCertificateError());
    return text;
}

// A TLS client context for one connection to host: the peer's certificate
// must chain to the system's authorities (read for each context, so
// SSL_CERT_FILE and SSL_CERT_DIR apply) and name host (a DNS name or an IP
// address, loopback included). Both are checked by OpenSSL inside the
// handshake: a handshake that a signal interrupts and that is finished later
// by the first read or write is checked all the same, and no handler may let
// a failure through or ask on a console.
inline Poco::Net::Context::Ptr TlsClientContext(const std::string& host)
{
    Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", "", "",
                                                             Poco::Net::Context::VERIFY_RELAXED, 9, true);
    static std::once_flag once;
    std::call_once(once, [&context] {
        Poco::SharedPtr<Poco::Net::InvalidCertificateHandler> reject = new Detail::RefusingCertificateHandler;
        Poco::Net::SSLManager::instance().initializeClient(nullptr, reject, context);
    });
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    X509_VERIFY_PARAM* const parameters = SSL_CTX_get0_param(context->sslContext());
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address literal must be among the certificate's IP addresses; any
    // other text is a DNS name.
    const bool checked = !name.empty() && (X509_VERIFY_PARAM_set1_ip_asc(parameters, name.c_str()) == 1 ||
                                           X509_VERIFY_PARAM_set1_host(parameters, name.c_str(), name.size()) == 1);
    if (!checked)
        throw Poco::Net::SSLContextException("No certificate name to check for host", host);
    return context;
}

} // namespace SYS
