/*
 * Chooses the game's language and sets up the process for it: environment, C library locale,
 * gettext domains and the language of the file system. The command line options must be declared
 * and read before Initialize, because a language forced there prevents the one in the user's
 * environment from being looked up. Initialize then works in a fixed order: the tables are filled
 * before they are searched, and the environment variables are set before the locale and the text
 * domains that depend on them.
 */
#include "library/dev/src/gaf/LocalizationInitializer.h"

#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/program_options/variables_map.hpp>
#include <boost/tokenizer.hpp>

#include "library/dev/src/gaf/GafLog.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/gaf/LibraryFileRedirection.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/Log.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/UserFolders.h"

namespace po = boost::program_options;

namespace GAF {

const char* const LocalizationInitializer::kGameDomain = "Game";
// Used twice when binding: as the directory handed over for the catalogues, and as the name of the
// folder under the user or temporary path.
const char* const LocalizationInitializer::kCatalogueDirectory = "Localization";

namespace {

struct Language
{
    const char* code;
    unsigned primaryId;
    // The C library's locale of the language (the other platform named its
    // runtime locales "chs", "kor", ...).
    const char* runtimeLocale;
};

// The languages that can be picked from the user's environment. Each id must equal the one
// kPrimaryLanguageIds gives for the same code, since the id is the only link between the two
// tables.
const Language kLanguages[] = {
    {"zh", 4, "zh_CN.UTF-8"},    {"ko", 0x12, "ko_KR.UTF-8"}, {"fr", 0x0C, "fr_FR.UTF-8"},
    {"ja", 0x11, "ja_JP.UTF-8"}, {"de", 7, "de_DE.UTF-8"},    {"it", 0x10, "it_IT.UTF-8"},
    {"en", 9, "en_US.UTF-8"},
};

// Primary language ids of the user's locale language (ISO 639-1 code).
const struct
{
    const char* code;
    unsigned id;
} kPrimaryLanguageIds[] = {
    {"ar", 0x01}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07}, {"el", 0x08}, {"en", 0x09},
    {"es", 0x0A}, {"fi", 0x0B}, {"fr", 0x0C}, {"he", 0x0D}, {"hu", 0x0E}, {"it", 0x10}, {"ja", 0x11},
    {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"ru", 0x19}, {"sv", 0x1D},
    {"tr", 0x1F},
};

const char* const kFallbackLocale = "C.UTF-8";

// A null name, which setlocale returns on failure, counts as plain. The match is exact, so
// "C.UTF-8" does not.
bool IsPlainCLocale(const char* name)
{
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

} // namespace

void LocalizationInitializer::DeclareCommandLineOptions(po::options_description& description)
{
    description.add_options()("lang", po::value<std::string>(), "force language");
}

// Any text is accepted here. A code outside kLanguages stays the language but has no runtime
// locale name.
void LocalizationInitializer::ReadCommandLineOptions(const po::variables_map& variables)
{
    if (variables.count("lang"))
        language = variables["lang"].as<std::string>();
}

void LocalizationInitializer::FillLanguageTables()
{
    for (const Language& entry : kLanguages) {
        languageByLocale.emplace(entry.primaryId, entry.code);
        runtimeLocaleNames.emplace(entry.code, entry.runtimeLocale);
    }
}

// Empty for a code that is not in the table; SetRuntimeLocale relies on that to go on to the
// neutral locale.
std::string LocalizationInitializer::GetRuntimeLocaleName(const std::string& code) const
{
    const auto found = runtimeLocaleNames.find(code);
    return found == runtimeLocaleNames.end() ? std::string() : found->second;
}

// Takes the first variable that is set and not empty, in the order POSIX gives them, and keeps the
// part before the territory, encoding or modifier. "fr_FR.UTF-8" becomes "fr" and gives 0x0C; "C"
// becomes "c", matches nothing and gives 0.
unsigned LocalizationInitializer::GetUserPrimaryLanguageId()
{
    std::string name;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    std::string code = name.substr(0, name.find_first_of("_.@"));
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (char& c : code)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& entry : kPrimaryLanguageIds)
        if (code == entry.code)
            return entry.id;
    return 0;
}

void LocalizationInitializer::SetRuntimeLocale() const
{
    const std::string runtimeLocale = GetRuntimeLocaleName(language);
    // LANG holds a bare language code, which names no locale here: the
    // language's own locale, else the neutral UTF-8 one.
    if (!std::setlocale(LC_ALL, "") && (runtimeLocale.empty() || !std::setlocale(LC_ALL, runtimeLocale.c_str())))
        std::setlocale(LC_ALL, kFallbackLocale);
    // These single categories must come after the LC_ALL calls, which overwrite every category at
    // once.
    std::setlocale(LC_MONETARY, "C");
    // Dates and times follow the language. If its locale is not installed, the call fails and the
    // category keeps what LC_ALL gave it; an empty name takes it from the environment.
    std::setlocale(LC_TIME, runtimeLocale.c_str());
    std::setlocale(LC_COLLATE, "C");
    std::setlocale(LC_CTYPE, "C");
    // Keeps the point as decimal separator. Under "de_DE.UTF-8" strtod would read "1.5" as 1,
    // because that locale expects a comma.
    std::setlocale(LC_NUMERIC, "C");
    // gettext ignores LANGUAGE, and so every translation, while the messages
    // category is "C".
    if (IsPlainCLocale(std::setlocale(LC_MESSAGES, nullptr)))
        std::setlocale(LC_MESSAGES, kFallbackLocale);
}

// The catalogue root lies under the user path, or under the temporary path when there is no user
// path. The same root and language serve the game's domain and the additional ones.
void LocalizationInitializer::BindTextDomains(GameInitializer& initializer) const
{
    std::string catalogueRoot = initializer.GetUserPath();
    if (catalogueRoot.empty())
        catalogueRoot = SYS::GetTempPath();
    catalogueRoot = SYS::JoinPath(catalogueRoot, kCatalogueDirectory);

    BindTextDomain(kGameDomain, kCatalogueDirectory, language, catalogueRoot);
    SYS_Option& options = initializer.GetOptions();
    if (options.SetSection("Localization")) {
        const std::string domains = options.GetString("AdditionalDomain", std::string());
        const boost::char_separator<char> comma(",");
        // The separator drops empty pieces but keeps spaces: "A,,B" binds "A" and "B", while "A,
        // B" binds "A" and " B".
        for (const std::string& domain : boost::tokenizer<boost::char_separator<char>>(domains, comma))
            BindTextDomain(domain, kCatalogueDirectory, language, catalogueRoot);
    }
    // Makes the game's domain the default for plain gettext calls; texts of the additional domains
    // have to be asked for by domain name.
    textdomain(kGameDomain);
}

bool LocalizationInitializer::Initialize(GameInitializer& initializer)
{
    FillLanguageTables();
    if (language.empty()) {
        // Must run before LANG is overwritten below, since LANG is one of the variables it reads.
        // Spanish, for example, gives 0x0A, which kLanguages lacks, so the language stays empty.
        const auto found = languageByLocale.find(GetUserPrimaryLanguageId() & 0x3FF);
        if (found != languageByLocale.end())
            language = found->second;
    }
    // "C" leaves the environment, the locale and the text domains untouched, yet it is still added
    // to the file system below.
    if (language != "C") {
        if (!SYS::SetEnvironmentVariable("LANG", language))
            SYS_LOG_WARN(logger, "LocalizationInitializer", "SetEnvironmentVariable failed for LANG");
        // The language list gettext follows; a text that cannot name a
        // catalogue directory is not offered to it.
        if (IsCatalogueName(language))
            SYS::SetEnvironmentVariable("LANGUAGE", language);
        // Comes after LANG is set, because setlocale with an empty name reads the environment.
        SetRuntimeLocale();
        BindTextDomains(initializer);
    }
    SYS::MultiFileSystem::Instance().AddLanguage(language);
    SYS_LOG_INFO(logger, "LocalizationInitializer", "Locale is set to %s", language.c_str());
    return true;
}

} // namespace GAF
