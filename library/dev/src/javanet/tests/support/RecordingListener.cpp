#include "library/dev/src/javanet/tests/support/RecordingListener.h"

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

void RecordingListener::Check(unsigned int c, const bool& result)
{
    calls.push_back("Check " + std::to_string(c) + (result ? " true" : " false"));
    if (!throwFromCheck.empty())
        throw std::runtime_error(throwFromCheck);
}

void RecordingListener::Title(unsigned int c, const std::string& result)
{
    calls.push_back("Title " + std::to_string(c) + " [" + result + "]");
}

void RecordingListener::Spaced(unsigned int c, const JavaNET::TestService::Spacing& result)
{
    calls.push_back("Spaced " + std::to_string(c) + " " + std::to_string(result.narrow) + " " +
                    std::to_string(result.wide));
}

void RecordingListener::Flags(unsigned int c, const std::map<std::int32_t, bool>& result)
{
    std::string text = "Flags " + std::to_string(c);
    for (const auto& entry : result)
        text += " " + std::to_string(entry.first) + (entry.second ? "=true" : "=false");
    calls.push_back(text);
}

void RecordingListener::Moods(unsigned int c, const std::vector<JavaNET::TestService::Mood>& result)
{
    std::string text = "Moods " + std::to_string(c);
    for (const JavaNET::TestService::Mood mood : result)
        text += " " + std::to_string(static_cast<std::int32_t>(mood));
    calls.push_back(text);
}

void RecordingListener::Entries(unsigned int c, const std::vector<JavaNET::TestService::Entry>& result)
{
    std::string text = "Entries " + std::to_string(c);
    for (const JavaNET::TestService::Entry& entry : result)
        text += " {" + std::to_string(entry.id) + "," + std::to_string(entry.amount) + "," + entry.name +
                (entry.flag ? ",true}" : ",false}");
    calls.push_back(text);
}

namespace {

std::string Flag(bool value)
{
    return value ? " true" : " false";
}

} // namespace

void PlumoraRecorder::HandleError(unsigned int c, int category, int code, const std::string& text)
{
    calls.push_back("HandleError " + std::to_string(c) + " " + std::to_string(category) + " " +
                    std::to_string(code) + " " + text);
}

void PlumoraRecorder::HandleTimeout(unsigned int c)
{
    calls.push_back("HandleTimeout " + std::to_string(c));
}

void PlumoraRecorder::ValidatePlumoraNumber(unsigned int c, const bool& valid)
{
    calls.push_back("ValidatePlumoraNumber " + std::to_string(c) + Flag(valid));
}

void PlumoraRecorder::IsPlumoraNumberAvailable(unsigned int c, const bool& available)
{
    calls.push_back("IsPlumoraNumberAvailable " + std::to_string(c) + Flag(available));
}

void PlumoraRecorder::UpdatePlumoraNumberAccount(unsigned int c)
{
    calls.push_back("UpdatePlumoraNumberAccount " + std::to_string(c));
}

void PlumoraRecorder::BuyItem(unsigned int c)
{
    calls.push_back("BuyItem " + std::to_string(c));
}

void PlumoraRecorder::HasPlumoraNumber(unsigned int c, const bool& hasNumber)
{
    calls.push_back("HasPlumoraNumber " + std::to_string(c) + Flag(hasNumber));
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
