#pragma once

#include <initializer_list>
#include <string>

namespace Launcher {

// The launcher's string table: English built in, other languages from
// "<folder>/<language>.ini" ([Texts] id=text, "\r" "\n" "\t" "\\" escaped),
// the language being the first letters of the user-interface language
// ("fr-FR" reads "fr.ini"). Missing texts stay English.
void SelectTextLanguage(const std::string& folder, const std::string& languageCode);
std::string LoadText(int id);
// Texts joined by "\r\n".
std::string JoinTexts(std::initializer_list<int> ids);

// The user-interface language of LANG: "fr_FR.UTF-8" gives "fr-FR"; "C",
// "POSIX" or nothing give "en-US"; a language without country takes its own
// letters in capitals ("de" gives "de-DE").
std::string LanguageCodeFromLocale(const char* lang);

} // namespace Launcher
