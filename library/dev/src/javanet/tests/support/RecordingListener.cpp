#include "javanet/tests/support/RecordingListener.h"

#include <cstdio>
#include <stdexcept>

namespace JAVANETTEST {

void RecordingListener::HandleError(unsigned int c, int category, int code, const std::string& text)
{
    calls.push_back("HandleError " + std::to_string(c) + " " + std::to_string(category) + " " +
                    std::to_string(code) + " " + text);
}

void RecordingListener::HandleTimeout(unsigned int c)
{
    calls.push_back("HandleTimeout " + std::to_string(c));
}

void RecordingListener::Ping(unsigned int c)
{
    calls.push_back("Ping " + std::to_string(c));
}

void RecordingListener::Echo(unsigned int c, const std::int32_t& result)
{
    calls.push_back("Echo " + std::to_string(c) + " " + std::to_string(result));
    if (throwFromEcho)
        throw std::runtime_error("listener failed");
}

void RecordingListener::Store(unsigned int c)
{
    calls.push_back("Store " + std::to_string(c));
}

void RecordingListener::Describe(unsigned int c, const JavaNET::TestService::Point& result)
{
    char y[32];
    std::snprintf(y, sizeof y, "%g", result.y);
    calls.push_back("Describe " + std::to_string(c) + " " + std::to_string(result.x) + " " + y);
}

void RecordingListener::Lookup(unsigned int c, const std::map<std::string, std::string>& result)
{
    std::string text = "Lookup " + std::to_string(c);
    for (const auto& entry : result)
        text += " " + entry.first + "=" + entry.second;
    calls.push_back(text);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[(static_cast<unsigned char>(c) >> 4) & 15];
        text += digits[static_cast<unsigned char>(c) & 15];
    }
    return text;
}

std::string Hex(const NET::Data& body)
{
    return Hex(std::string(body.GetBytes() ? body.GetBytes() : "", body.GetSize()));
}

} // namespace JAVANETTEST
