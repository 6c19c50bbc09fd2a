#pragma once

#include <string>
#include <vector>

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

    std::vector<std::string> calls;
    // Thrown from Echo when set.
    bool throwFromEcho = false;
};

// "00 01 ff": the bytes in hexadecimal.
std::string Hex(const std::string& bytes);
std::string Hex(const NET::Data& body);

} // namespace JAVANETTEST
