// The "Settings" table of the game initializer.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <locale.h>
#include <string>

#include "library/dev/src/gaf/GeolocationInitializer.h"
#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/lua/GlobalState.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/Option.h"

namespace GAF {

namespace {

// A locale name cut into its parts. language and country stay empty for an empty name and for the
// C and POSIX locales, while name keeps the full string, codeset included, because CurrencySymbol
// needs it to open the locale.
struct LocaleName
{
    std::string language; // ISO 639
    std::string country;  // ISO 3166
    std::string name;     // as the system gave it
};

// "de_DE.UTF-8@euro" → de, DE.
LocaleName SplitLocaleName(const std::string& name)
{
    LocaleName result;
    result.name = name;
    // "C.UTF-8" has to be caught here: cut at the dot like the others, it would report a language
    // called "C".
    if (name.empty() || name == "C" || name == "POSIX" || name.compare(0, 2, "C.") == 0)
        return result;
    // Without a codeset or modifier find_first_of gives npos and substr keeps the whole name.
    // "de_DE.UTF-8@euro" becomes "de_DE" with the underscore at 2, so the parts are "de" and "DE";
    // a plain "fr" has no underscore and leaves the country empty.
    const std::string base = name.substr(0, name.find_first_of(".@"));
    const std::string::size_type underscore = base.find('_');
    result.language = base.substr(0, underscore);
    if (underscore != std::string::npos)
        result.country = base.substr(underscore + 1);
    return result;
}

std::string ReadUserLocaleName()
{
    // The order is the C library's own for messages: LC_ALL beats LC_MESSAGES, which beats LANG. A
    // variable set to nothing counts as unset, so the search goes on.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* const value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return std::string();
}

// The machine's locale, from the files the system's locale settings live in.
std::string ReadSystemLocaleName()
{
    // The first file with a non-empty LANG wins. A file that cannot be opened yields no lines, so
    // the loop simply moves on to the next.
    for (const char* path : {"/etc/locale.conf", "/etc/default/locale"}) {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            // The match is on the start of the line, so "#LANG=", "export LANG=" and "LANGUAGE="
            // are all passed over.
            if (line.compare(0, 5, "LANG=") != 0)
                continue;
            std::string value = line.substr(5);
            // One pair of equal quotes is removed: "de_DE.UTF-8" in quotes loses its first and
            // last character. The size check keeps a lone quote from being taken for both ends,
            // which would make the substr length wrap around.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                return value;
        }
    }
    return std::string();
}

// Taken when the program starts: the localization component changes the
// environment later for the game's own language.
const std::string userLocaleAtStart = ReadUserLocaleName();

// Switches only the calling thread to a temporary locale, so the process-wide locale that other
// code formats with stays as it is. A locale that is not installed gives an empty symbol.
std::string CurrencySymbol(const std::string& localeName)
{
    locale_t const monetary = newlocale(LC_MONETARY_MASK, localeName.c_str(), static_cast<locale_t>(nullptr));
    if (!monetary)
        return std::string();
    const locale_t previous = uselocale(monetary);
    // Copied into a string at once, since localeconv returns storage that a later call or the
    // freeing of the locale may invalidate.
    const std::string symbol = localeconv()->currency_symbol;
    // The old locale must be back before freelocale: freeing one that is still in use is undefined
    // behaviour.
    uselocale(previous);
    freelocale(monetary);
    return symbol;
}

// UTC = local time + bias, standard time, in minutes.
int TimeZoneBias()
{
    // tzset fills timezone with the seconds west of UTC, daylight saving left out. One hour east
    // of UTC is -3600 and gives -60; five hours west is 18000 and gives 300.
    tzset();
    return static_cast<int>(timezone / 60);
}

LuaPlus::LuaObject GetHostLocale(GameInitializer&)
{
    // The user's half comes from the copy taken at program start, while the system's half is read
    // from the files on each call. When those files name no locale, the user's stands in for it.
    const LocaleName user = SplitLocaleName(userLocaleAtStart);
    const std::string systemName = ReadSystemLocaleName();
    const LocaleName system = systemName.empty() ? user : SplitLocaleName(systemName);
    LuaPlus::LuaObject table;
    table.AssignNewTable(LUA::GetGlobalState());
    table.SetString("systemLanguage", system.language.c_str());
    table.SetString("systemCountry", system.country.c_str());
    table.SetString("userLanguage", user.language.c_str());
    table.SetString("userCountry", user.country.c_str());
    table.SetString("userCurrency", CurrencySymbol(user.name).c_str());
    table.SetInteger("timezone", TimeZoneBias());
    return table;
}

// The geolocation services are not built yet: the country is unknown.
std::string GetGeolocation(GameInitializer&)
{
    // Without a started geolocation component no answer will ever come:
    // answer at once as a failed look-up does instead of waiting.
    GeolocationSingleton* const geolocation = GeolocationSingleton::PeekInstance();
    return geolocation ? geolocation->GetCountry() : std::string("Country not found");
}

std::string GetUuid(GameInitializer&)
{
    SYS_Option version;
    // The path is tried as given, then one directory up. A missing file, section or key all end in
    // an empty string, so a script cannot tell these cases apart.
    if (!version.Load("Version.txt") && !version.Load("../Version.txt"))
        return std::string();
    if (!version.SetSection("Personalization"))
        return std::string();
    return version.GetString("Reference", std::string());
}

std::string GetAppDataPath(GameInitializer& initializer)
{
    return initializer.GetUserPath();
}

std::string GetApplicationConfigPath(GameInitializer& initializer)
{
    return initializer.GetConfigFileName();
}

void SetGeneralVolume(GameInitializer& initializer, float volume)
{
    // The value goes on as the script gave it, with no clamping here; the same holds for the music
    // and sound volumes below.
    initializer.GetSoundComponent().SetGeneralVolume(volume);
}

void SetMusicVolume(GameInitializer& initializer, float volume)
{
    initializer.GetSoundComponent().SetMusicVolume(volume);
}

void SetSoundVolume(GameInitializer& initializer, float volume)
{
    initializer.GetSoundComponent().SetSoundVolume(volume);
}

void SetSoundDeviceName(GameInitializer& initializer, std::string name)
{
    initializer.GetSoundComponent().SetSoundDeviceName(name);
}

void EnableMusic(GameInitializer& initializer, bool value)
{
    initializer.GetSoundComponent().EnableMusic(value);
}

void EnableSound(GameInitializer& initializer, bool value)
{
    initializer.GetSoundComponent().EnableSound(value);
}

void SetBackgroundPlayEnabled(GameInitializer& initializer, bool value)
{
    initializer.GetSoundComponent().SetBackgroundPlayEnabled(value);
}

void SetLanguage(GameInitializer& initializer, std::string language)
{
    // This only stores the code. The localization component reads it at Initialize, so a script
    // has to call this before then for it to count, and `lang` on the command line still overrides
    // it.
    initializer.GetLocalizationComponent().SetLanguage(language);
}

std::string GetLanguage(GameInitializer& initializer)
{
    return initializer.GetLocalizationComponent().GetLanguage();
}

std::string GetGameName(GameInitializer& initializer)
{
    return initializer.GetTitleBar();
}

void AddFlavor(GameInitializer&, std::string path)
{
    // The search roots belong to the process-wide file system, so the initializer goes unused; it
    // is a parameter because the bound object is passed first to each function of this table.
    SYS::MultiFileSystem::Instance().AddSearchRoot(path);
}

std::string GetDomain(GameInitializer& initializer)
{
    return initializer.GetServerConfig().GetDomain();
}

} // namespace

// Creates the global table "Settings" and fills it with the functions above. The global Lua state
// must exist by now, otherwise nothing is registered.
void GameInitializer::RegisterLuaSettings()
{
    LuaPlus::LuaState* const state = LUA::GetGlobalState();
    if (!state)
        return;
    LuaPlus::LuaObject globals = state->GetGlobals();
    settingsTable = globals.CreateTable("Settings");
    // The table carries the pointer to this initializer, and the functions registered below get
    // their first argument from it. self stays null and only tells the templates the object's
    // type.
    LuaPlus::BindObject(settingsTable, this);
    GameInitializer* const self = nullptr;
    settingsTable.RegisterObjectDirect("GetHostLocale", self, &GetHostLocale);
    settingsTable.RegisterObjectDirect("GetGeolocation", self, &GetGeolocation);
    settingsTable.RegisterObjectDirect("GetUuid", self, &GetUuid);
    settingsTable.RegisterObjectDirect("GetAppDataPath", self, &GetAppDataPath);
    settingsTable.RegisterObjectDirect("GetApplicationConfigPath", self, &GetApplicationConfigPath);
    settingsTable.RegisterObjectDirect("SetGeneralVolume", self, &SetGeneralVolume);
    settingsTable.RegisterObjectDirect("SetMusicVolume", self, &SetMusicVolume);
    settingsTable.RegisterObjectDirect("SetSoundVolume", self, &SetSoundVolume);
    settingsTable.RegisterObjectDirect("SetSoundDeviceName", self, &SetSoundDeviceName);
    settingsTable.RegisterObjectDirect("EnableMusic", self, &EnableMusic);
    settingsTable.RegisterObjectDirect("EnableSound", self, &EnableSound);
    settingsTable.RegisterObjectDirect("SetBackgroundPlayEnabled", self, &SetBackgroundPlayEnabled);
    settingsTable.RegisterObjectDirect("SetLanguage", self, &SetLanguage);
    settingsTable.RegisterObjectDirect("GetLanguage", self, &GetLanguage);
    // The qualifier skips the class scope, where a member of the same name would hide the free
    // function.
    settingsTable.RegisterObjectDirect("GetGameName", self, &GAF::GetGameName);
    settingsTable.RegisterObjectDirect("AddFlavor", self, &AddFlavor);
    settingsTable.RegisterObjectDirect("GetDomain", self, &GetDomain);
    graphicOption.RegisterLua(state);
}

} // namespace GAF
