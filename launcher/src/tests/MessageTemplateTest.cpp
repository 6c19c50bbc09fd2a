/*
 * Checks the texts the launcher shows and the addresses it builds: numbered insertions with
 * formats and escapes, the conversion of printf-style addresses, version and language codes, and
 * the lookup of texts by number. The selected text language outlasts a test, so tests that switch
 * it go back to en-US at their end. The last test compares the shipped translations with the
 * English texts.
 */
#include "launcher/src/MessageTemplate.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/src/Texts.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

using Launcher::FormatMessageTemplate;

TEST(MessageTemplateTest, InsertionsFormatsAndEscapes)
{
    const std::vector<std::string> five = {"1230", "en-US", "T", "R", "S"};
    struct Case
    {
        const char* text;
        std::vector<std::string> arguments;
        const char* expected;
    };
    // A format between exclamation marks rereads the argument as a number, so "255" with x gives
    // ff. An unknown format is dropped and the argument inserted as it is, while an unclosed one
    // stays as plain text. Insertion numbers may have two digits, as %12 shows. In the last case
    // 2148204800 exceeds a signed 32-bit number and wraps: 2148204800 - 4294967296 = -2146762496.
    const Case cases[] = {
        {"/launcher/launcher.php?cur=%1&lang=%2&brand=%3&ref=%4", five, "/launcher/launcher.php?cur=1230&lang=en-US&brand=T&ref=R"},
        {"%5|%4|%3|%2|%1", five, "S|R|T|en-US|1230"},
        {"#%2!d! %1!x! %1!X! %1!u! %3!s!", {"255", "-7", "t"}, "#-7 ff FF 255 t"},
        {"100%% %6 %9 %99 end", five, "100%    end"},  // beyond the arguments: nothing
        {"stop%0 not shown", five, "stop"},
        {"a%nb %. %!", {}, "a\r\nb . !"},
        {"%12x", std::vector<std::string>(12, "z"), "zx"},
        {"trailing %", {}, "trailing %"},
        {"%1!unterminated", {"v"}, "v!unterminated"},
        {"%1!q! odd format", {"v"}, "v odd format"},
        {"(#%1!d!)", {"2148204800"}, "(#-2146762496)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageTemplate(c.text, c.arguments), c.expected) << c.text;
}

TEST(MessageTemplateTest, UpdateAddressesVersionsAndLanguages)
{
    EXPECT_EQ(Launcher::ToMessageTemplate("http://u/feed.php?v=%d&l=%s&x=%%d"), "http://u/feed.php?v=%1&l=%2&x=%%1");
    EXPECT_EQ(FormatMessageTemplate(Launcher::ToMessageTemplate("/f?v=%d&l=%s"), {"1228", "fr-FR"}), "/f?v=1228&l=fr-FR");
    // The number is split at the thousands and the rest is not padded: 1005 is 1 and 5, so "1.5"
    // and not "1.005".
    EXPECT_EQ(Launcher::VersionText(1230), "1.230");
    EXPECT_EQ(Launcher::VersionText(1005), "1.5");
    EXPECT_EQ(Launcher::VersionText(0), "0.0");

    EXPECT_EQ(Launcher::LanguageCodeFromLocale("fr_FR.UTF-8"), "fr-FR");
    EXPECT_EQ(Launcher::LanguageCodeFromLocale("C"), "en-US");
    EXPECT_EQ(Launcher::LanguageCodeFromLocale("POSIX"), "en-US");
    EXPECT_EQ(Launcher::LanguageCodeFromLocale(nullptr), "en-US");
    // A language without a country repeats itself in capitals, except "en", which becomes en-US.
    EXPECT_EQ(Launcher::LanguageCodeFromLocale("de"), "de-DE");
    EXPECT_EQ(Launcher::LanguageCodeFromLocale("zh_CN.GB18030"), "zh-CN");
    EXPECT_EQ(Launcher::LanguageCodeFromLocale("en"), "en-US");
}

TEST(MessageTemplateTest, TextsAreEnglishUnlessALanguageFileHasThem)
{
    Launcher::SelectTextLanguage("/nonexistent", "en-US");
    EXPECT_EQ(Launcher::LoadText(101), "Error while connecting to Game Launch server.");
    EXPECT_EQ(Launcher::JoinTexts({101, 515, 517}),
              "Error while connecting to Game Launch server.\r\nThe server might be temporarily down for "
              "maintenance.\r\nWe are sorry for the inconvenience.");
    EXPECT_EQ(FormatMessageTemplate(Launcher::LoadText(115), {"patch.exe", "3"}),
              "Update 'patch.exe' could not be applied successfully !\r\nPlease report this problem (#3)");

    TST::TempDir dir;
    // The file holds a backslash and a letter for each line break, and loading turns them into
    // real ones. Text 513 is absent, so the English one serves; 999 is no known number and stays
    // empty even though the file has it.
    dir.WriteFile("fr.ini", "[Texts]\n101=Erreur de connexion au serveur.\n104=Ligne 1\\r\\nLigne 2\n999=ignored\n");
    Launcher::SelectTextLanguage(dir.Path(), "fr-FR");
    EXPECT_EQ(Launcher::LoadText(101), "Erreur de connexion au serveur.");
    EXPECT_EQ(Launcher::LoadText(104), "Ligne 1\r\nLigne 2");
    EXPECT_EQ(Launcher::LoadText(513), "Please try again later...");
    EXPECT_EQ(Launcher::LoadText(999), "");
    Launcher::SelectTextLanguage(dir.Path(), "en-US");
    EXPECT_EQ(Launcher::LoadText(101), "Error while connecting to Game Launch server.");
}

} // namespace

namespace {

// Every shipped language has every text, with the insertions of the English one.
TEST(MessageTemplateTest, ShippedLanguagesHaveEveryTextAndItsInsertions)
{
    // The test data folder need not exist: resolved by name.
    const std::string folder =
        std::filesystem::path(std::string(LUMEN_TEST_DATA_DIR) + "/../../../data/LauncherTexts").lexically_normal().string();
    const int ids[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 115, 122, 512, 513, 514, 515, 516, 517};
    std::vector<std::string> english;
    Launcher::SelectTextLanguage(folder, "en-US");
    for (const int id : ids)
        english.push_back(Launcher::LoadText(id));
    // Joins each percent sign and the character after it in order of appearance: "a %1 b %2" gives
    // "%1%2". A translation that swaps its insertions therefore fails too.
    auto insertions = [](const std::string& text) {
        std::string found;
        for (std::size_t i = 0; i + 1 < text.size(); ++i)
            if (text[i] == '%')
                found += text.substr(i, 2);
        return found;
    };
    for (const char* language : {"ar-SA", "de-DE", "es-ES", "fr-FR", "zh-CN"}) {
        Launcher::SelectTextLanguage(folder, language);
        for (std::size_t i = 0; i < english.size(); ++i) {
            const std::string text = Launcher::LoadText(ids[i]);
            // A text missing from a language file falls back to English, so equality with the
            // English text reveals the gap.
            EXPECT_NE(text, english[i]) << language << " " << ids[i];
            EXPECT_EQ(insertions(text), insertions(english[i])) << language << " " << ids[i];
        }
    }
    Launcher::SelectTextLanguage(folder, "en-US");
}

} // namespace
