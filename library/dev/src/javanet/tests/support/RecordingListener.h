#pragma once

#include <string>
#include <vector>

#include "javanet/PlumoraService.h"
#include "javanet/TestService.h"

namespace JAVANETTEST {

// The test service's listener: every call it gets, as one line.
class RecordingListener : public JavaNET::TestService::TestServiceResponseHandler
{
public:
    void HandleError(unsigned int c, int category, int code, const std::string& text) override;
    void HandleTimeout(unsigned int c) override;
    void Ping(unsigned int c) override;
    void Echo(unsigned int c, const std::int32_t& result) override;
    void Store(unsigned int c) override;
    void Describe(unsigned int c, const JavaNET::TestService::Point& result) override;
    void Lookup(unsigned int c, const std::map<std::string, std::string>& result) override;
    void Check(unsigned int c, const bool& result) override;
    void Title(unsigned int c, const std::string& result) override;
    void Spaced(unsigned int c, const JavaNET::TestService::Spacing& result) override;
    void Flags(unsigned int c, const std::map<std::int32_t, bool>& result) override;
    void Moods(unsigned int c, const std::vector<JavaNET::TestService::Mood>& result) override;
    void Entries(unsigned int c, const std::vector<JavaNET::TestService::Entry>& result) override;

    std::vector<std::string> calls;
    // Thrown from Echo when set.
    bool throwFromEcho = false;
    // Thrown from Check when not empty.
    std::string throwFromCheck;
};

// The loyalty-number service's listener, in the same form.
class PlumoraRecorder : public JavaNET::PlumoraService::PlumoraServiceResponseHandler
{
public:
    void HandleError(unsigned int c, int category, int code, const std::string& text) override;
    void HandleTimeout(unsigned int c) override;
    void ValidatePlumoraNumber(unsigned int c, const bool& valid) override;
    void IsPlumoraNumberAvailable(unsigned int c, const bool& available) override;
    void UpdatePlumoraNumberAccount(unsigned int c) override;
    void BuyItem(unsigned int c) override;
    void HasPlumoraNumber(unsigned int c, const bool& hasNumber) override;

    std::vector<std::string> calls;
};

// "00 01 ff": the bytes in hexadecimal.
std::string Hex(const std::string& bytes);
std::string Hex(const NET::Data& body);

} // namespace JAVANETTEST
