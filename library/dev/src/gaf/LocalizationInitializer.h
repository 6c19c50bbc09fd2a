#pragma once

#include <map>
#include <string>

#include "library/dev/src/gaf/InitializableComponent.h"

namespace GAF {

// Chooses the player's language, exports it to the C library (LANG,
// LANGUAGE, the locale categories), binds the text domains and makes the
// multi file system prefer the language's files.
class LocalizationInitializer : public InitializableComponent
{
public:
    static const char* const kGameDomain;
    static const char* const kCatalogueDirectory;

    const char* GetName() const override { return "Localization"; }
    // Always true.
    bool Initialize(GameInitializer& initializer) override;
    void DeclareCommandLineOptions(boost::program_options::options_description& description) override;
    void ReadCommandLineOptions(const boost::program_options::variables_map& variables) override;

    const std::string& GetLanguage() const { return language; }
    // Read at Initialize; `lang` on the command line still wins.
    void SetLanguage(const std::string& value) { language = value; }

    // The locale the C library knows for a language code of the table (its
    // UTF-8 locale), or empty.
    std::string GetRuntimeLocaleName(const std::string& code) const;
    // The primary language id of the user's locale settings, 0 when unknown.
    static unsigned GetUserPrimaryLanguageId();

private:
    void FillLanguageTables();
    void SetRuntimeLocale() const;
    void BindTextDomains(GameInitializer& initializer) const;

    std::string language;
    std::map<unsigned, std::string> languageByLocale;
    std::map<std::string, std::string> runtimeLocaleNames;
};

} // namespace GAF
