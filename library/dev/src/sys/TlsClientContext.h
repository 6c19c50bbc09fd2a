#pragma once

#include <mutex>
#include <string>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLException.h>
#include <Poco/Net/SSLManager.h>

namespace SYS {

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
        Poco::SharedPtr<Poco::Net::InvalidCertificateHandler> reject = new Poco::Net::RejectCertificateHandler(false);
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
