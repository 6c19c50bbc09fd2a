#include "launcher/src/Texts.h"

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>

#include "launcher/src/LauncherLog.h"
#include "launcher/src/ProfileFile.h"

namespace Launcher {

namespace {

const std::map<int, std::string>& EnglishTexts()
{
    static const std::map<int, std::string> texts = {
        {100, "Game seems not properly installed.\r\nPlease try to reinstall it."},
        {101, "Error while connecting to Game Launch server."},
        {102, "Error while connecting to Game Update server."},
        {103, "An error occured during the download of '%1'!"},
        {104, "An Internet connection is required.\r\nPlease connect and start the game again."},
        {105, "Your Internet connection seems misconfigured...\r\nMake sure your network/router/firewall allows direct "
              "access to Internet before running the game."},
        {106, "Click OK to open the manual download web page."},
        {107, "Unable to quit now!\nAn update is being installed."},
        {108, "Currently downloading an update.\nDo you want to stop downloading and quit?\n\nImportant: this download "
              "may be resumed later just by launching this program again."},
        {109, "The game seems to be already running!\r\nPlease stop it first."},
        {115, "Update '%1' could not be applied successfully !\r\nPlease report this problem (#%2!d!)"},
        {122, "Update '%1' could not be applied successfully !\r\nDetails can be found in file \"%2\"\r\nPlease report "
              "this problem"},
        {123, "The secure server '%1' could not be trusted: %2.\r\nMake sure your computer's date and time are right "
              "and that no program intercepts secure connections."},
        {512, "An unexpected error has occured! (#%c%d)"},
        {513, "Please try again later..."},
        {514, "In some cases, it might be necessary to close the Windows session\r\nor restart the computer to fix the "
              "problem."},
        {515, "The server might be temporarily down for maintenance."},
        {516, "The server is experiencing some technical problem."},
        {517, "We are sorry for the inconvenience."},
    };
    return texts;
}

std::mutex textsMutex;
std::map<int, std::string> translated;

std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

} // namespace

void SelectTextLanguage(const std::string& folder, const std::string& languageCode)
{
    std::string language;
    for (const char c : languageCode) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::map<int, std::string> texts;
    if (!language.empty() && language != "en") {
        ProfileFile file;
        if (file.Load(folder + "/" + language + ".ini")) {
            for (const ProfileFile::Entry& entry : file.GetSection("Texts")) {
                const int id = std::atoi(entry.first.c_str());
                if (EnglishTexts().count(id))
                    texts[id] = Unescape(entry.second);
            }
        } else {
            Log("No texts for language %s: English texts\n", language.c_str());
        }
    }
    std::lock_guard<std::mutex> lock(textsMutex);
    translated.swap(texts);
}

std::string LoadText(int id)
{
    {
        std::lock_guard<std::mutex> lock(textsMutex);
        const auto found = translated.find(id);
        if (found != translated.end())
            return found->second;
    }
    const auto english = EnglishTexts().find(id);
    return english == EnglishTexts().end() ? std::string() : english->second;
}

std::string JoinTexts(std::initializer_list<int> ids)
{
    std::string text;
    for (const int id : ids) {
        if (!text.empty())
            text += "\r\n";
        text += LoadText(id);
    }
    return text;
}

std::string LanguageCodeFromLocale(const char* lang)
{
    std::string language;
    std::string country;
    const char* p = lang ? lang : "";
    while (std::isalpha(static_cast<unsigned char>(*p)))
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
    if (*p == '_' || *p == '-') {
        ++p;
        while (std::isalpha(static_cast<unsigned char>(*p)))
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    }
    if (language.empty() || language == "c" || language == "posix" || language.size() > 3)
        return "en-US";
    if (country.empty()) {
        if (language == "en")
            return "en-US";
        for (const char c : language)
            country += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return language + "-" + country;
}

} // namespace Launcher
