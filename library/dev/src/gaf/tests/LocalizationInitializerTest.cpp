/*
 * Starts the localization component inside a small initializer and checks what it leaves in the
 * process: environment variables, C locale, gettext bindings, file system languages and catalogue
 * files on disk. Catalogues are built in memory, then placed in a volume or a data directory.
 * Start() writes the configuration, runs the components from that directory and returns the live
 * initializer for the checks. Locale, environment and the MultiFileSystem singleton are shared by
 * the whole process, so the fixture resets them around each test.
 */
#include "library/dev/src/gaf/LocalizationInitializer.h"

#include <libintl.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/LibraryFileRedirection.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

using GAFTest::TestInitializer;

namespace {

// Appends the value lowest byte first whatever the host's byte order, so 0x950412DE is stored as
// DE 12 04 95.
void PutWord(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A GNU message catalogue (little-endian, no hash table) holding the
// translations and a UTF-8 header.
std::string MoCatalogue(std::map<std::string, std::string> translations)
{
    // In a GNU catalogue the header is the translation of the empty string. It is added to the
    // map, which sorts it first; the sorted order matters, because without a hash table gettext
    // finds a message by binary search.
    translations[""] = "Content-Type: text/plain; charset=UTF-8\n";
    const uint32_t count = static_cast<uint32_t>(translations.size());
    // The header is seven words of four bytes, so the table of originals starts at byte 28.
    const uint32_t originals = 28;
    // A table entry takes eight bytes, a length and an offset. One translation plus the header
    // entry makes count 2, so the originals are at 28, the targets at 44 and the strings at 60.
    const uint32_t targets = originals + 8 * count;
    uint32_t offset = targets + 8 * count;
    std::string tables;
    std::string strings;
    std::string targetTable;
    // Offsets count from the start of the file and are taken before the string is appended. The
    // length leaves out the closing NUL, although it is stored. With Welcome as the only message,
    // the empty original is at 60 and Welcome at 61 with length 7.
    for (const auto& entry : translations) {
        PutWord(tables, static_cast<uint32_t>(entry.first.size()));
        PutWord(tables, offset + static_cast<uint32_t>(strings.size()));
        strings += entry.first + '\0';
    }
    // This second pass goes on filling the same string block, so the translations follow all
    // originals. In the example above the header text starts at 69. Both passes walk the same map,
    // which keeps entry n of one table paired with entry n of the other.
    for (const auto& entry : translations) {
        PutWord(targetTable, static_cast<uint32_t>(entry.second.size()));
        PutWord(targetTable, offset + static_cast<uint32_t>(strings.size()));
        strings += entry.second + '\0';
    }
    std::string mo;
    // The order is fixed by the catalogue format: magic number, revision, count, offsets of the
    // two tables, then hash table size and offset. A size of 0 tells gettext that there is no hash
    // table.
    for (uint32_t word : {0x950412DEu, 0u, count, originals, targets, 0u, offset})
        PutWord(mo, word);
    return mo + tables + targetTable + strings;
}

class LocalizationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SYS::Initialize());
        // The singleton may still hold the roots and languages of an earlier test.
        SYS::MultiFileSystem::Instance().Reset();
        // The locale of a program's start, whatever component ran before.
        std::setlocale(LC_ALL, "C");
        // An empty file is enough, as only its path is used: the catalogues are expected in
        // AppData beside it.
        executable = dir.WriteFile("install/LumenfieldPark", "");
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, "C");
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        // Reset comes first and the disk file system is then set as the default again, so that
        // later tests in this process find plain files.
        multi.Reset();
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    // Configuration, user path and localization, started in `data`.
    std::unique_ptr<TestInitializer> Start(const std::string& config, const std::vector<std::string>& arguments)
    {
        dir.WriteFile("data/brisk.cfg", config);
        // The current directory is changed only until this method returns. Relative names such as
        // data.vfs and brisk.cfg resolve during the start, and the checks afterwards use full
        // paths from dir.
        TST::ScopedCurrentDir inside(dir.Join("data"));
        auto initializer = std::make_unique<TestInitializer>(arguments);
        initializer->SetExecutablePath(executable);
        // Configuration and user path are registered ahead of localization, which depends on both
        // the settings and the place for its catalogues. The first two are allocated here, while
        // the localization component belongs to the initializer, so only its address is passed.
        initializer->registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(new GAF::UserPathInitializer);
            self.RegisterComponent(&self.GetLocalizationComponent());
        };
        // EXPECT is used because ASSERT needs a function returning void. A failed start is
        // recorded and the test carries on.
        EXPECT_TRUE(initializer->Start());
        return initializer;
    }

    std::string CatalogueRoot() const { return dir.Join("install/AppData/Localization"); }

    TST::TempDir dir;
    std::string executable;
    // The language settings of the machine must not reach the tests. A null value removes the
    // variable; LANGUAGE, LC_ALL and LC_MESSAGES would otherwise take precedence over LANG when
    // gettext picks a language.
    TST::ScopedEnv lang{"LANG", "C"};
    TST::ScopedEnv language{"LANGUAGE", nullptr};
    TST::ScopedEnv all{"LC_ALL", nullptr};
    TST::ScopedEnv messages{"LC_MESSAGES", nullptr};
};

} // namespace

TEST_F(LocalizationTest, TranslationFromACatalogueInsideTheVolume)
{
    // The literal is split after \x9F because a hex escape takes every hex digit that follows, and
    // the letter e is one.
    const std::string greeting = "Gr\xC3\xBC\xC3\x9F" "e aus dem Archiv \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC";
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("Localization/de/LC_MESSAGES/Game.mo", MoCatalogue({{"Welcome", greeting}}));
    dir.MakeDir("data");
    volume.WriteTo(dir.Join("data/data.vfs"));

    TST::LogCapture capture;
    auto initializer = Start("[General]\nVFS=data.vfs\n", {"brisk", "--lang=de"});
    EXPECT_TRUE(capture.Contains("Locale is set to de", "INFO", "Quarrow.GAF")) << capture.Dump();
    EXPECT_EQ(initializer->GetLocalizationComponent().GetLanguage(), "de");
    EXPECT_STREQ(std::getenv("LANG"), "de");
    EXPECT_STREQ(std::getenv("LANGUAGE"), "de");
    // Bytes intact although the character classification is "C".
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_EQ(std::string(gettext("Welcome")), greeting);
    EXPECT_STREQ(textdomain(nullptr), "Game");
    // gettext opens catalogues as ordinary files and cannot look inside a volume, so the component
    // has to have copied this one to disk.
    EXPECT_TRUE(boost::filesystem::exists(CatalogueRoot() + "/de/LC_MESSAGES/Game.mo"));
    EXPECT_EQ(SYS::MultiFileSystem::Instance().GetLanguages().back(), "de");
}

TEST_F(LocalizationTest, CatalogueOnDiskAndRegionalLanguage)
{
    // Only pt is supplied while pt_BR is requested. gettext tries the regional name first and then
    // the bare language, so Welcome is still translated.
    dir.WriteFile("data/Localization/pt/LC_MESSAGES/Game.mo", MoCatalogue({{"Welcome", "Bem-vindo"}}));
    auto initializer = Start("[General]\n", {"brisk", "--lang=pt_BR"});
    EXPECT_STREQ(std::getenv("LANGUAGE"), "pt_BR");
    EXPECT_EQ(std::string(gettext("Welcome")), "Bem-vindo");
    EXPECT_EQ(std::string(gettext("Not translated")), "Not translated");
}

TEST_F(LocalizationTest, CatalogueGoneFromTheDataIsNotUsedAgain)
{
    // Stands for a copy left by an earlier run. The data directory has no Italian catalogue, so
    // the start must delete the copy, and gettext then returns the message itself.
    dir.WriteFile("install/AppData/Localization/it/LC_MESSAGES/Game.mo", MoCatalogue({{"Welcome", "Benvenuto"}}));
    auto initializer = Start("[General]\n", {"brisk", "--lang=it"});
    EXPECT_FALSE(boost::filesystem::exists(CatalogueRoot() + "/it/LC_MESSAGES/Game.mo"));
    EXPECT_EQ(std::string(gettext("Welcome")), "Welcome");
}

TEST_F(LocalizationTest, LanguageOfTheUserLocale)
{
    // The language is the part before the underscore, so fr_FR.UTF-8 gives fr, and a bare de is
    // taken as it is. For es_ES.UTF-8 and C the component's language stays empty.
    const struct
    {
        const char* lang;
        const char* expected;
    } rows[] = {{"fr_FR.UTF-8", "fr"}, {"ja_JP.eucJP", "ja"}, {"de", "de"}, {"es_ES.UTF-8", ""}, {"C", ""}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lang);
        TST::ScopedEnv user("LANG", row.lang);
        auto initializer = Start("[General]\n", {"brisk"});
        EXPECT_EQ(initializer->GetLocalizationComponent().GetLanguage(), row.expected);
        // Each row must begin in the C locale, just as SetUp arranges for the first one.
        std::setlocale(LC_ALL, "C");
    }
}

TEST_F(LocalizationTest, LanguageCChangesNothingButTheFileSystem)
{
    TST::ScopedEnv user("LANG", "en_GB.UTF-8");
    // Copied into a string because the pointer returned by textdomain may no longer be valid once
    // the domain changes.
    const std::string domainBefore = textdomain(nullptr);
    TST::LogCapture capture;
    auto initializer = Start("[General]\n", {"brisk", "--lang=C"});
    EXPECT_STREQ(std::getenv("LANG"), "en_GB.UTF-8");
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(textdomain(nullptr), domainBefore);
    EXPECT_EQ(SYS::MultiFileSystem::Instance().GetLanguages().back(), "C");
    EXPECT_TRUE(capture.Contains("Locale is set to C", "INFO"));
}

TEST_F(LocalizationTest, AdditionalDomains)
{
    // The empty item between the two commas must be skipped without losing Items. Game is bound
    // although the configuration does not list it.
    auto initializer = Start("[General]\n[Localization]\nAdditionalDomain=\"Quests,,Items\"\n", {"brisk", "--lang=fr"});
    for (const char* domain : {"Game", "Quests", "Items"}) {
        SCOPED_TRACE(domain);
        // A null directory only queries the binding. The same holds for the null codeset below, so
        // these checks change nothing.
        const char* bound = bindtextdomain(domain, nullptr);
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(std::string(bound), CatalogueRoot());
        EXPECT_STREQ(bind_textdomain_codeset(domain, nullptr), "UTF-8");
    }
}

TEST_F(LocalizationTest, LanguageThatNamesNoDirectoryWritesNothing)
{
    // The file lies at data/evil once the dots are resolved. If the language were used as a path,
    // its copy would land in install/AppData/evil, outside the catalogue root.
    dir.WriteFile("data/Localization/../evil/LC_MESSAGES/Game.mo", MoCatalogue({{"Welcome", "x"}}));
    TST::LogCapture capture;
    auto initializer = Start("[General]\n", {"brisk", "--lang=../evil"});
    EXPECT_FALSE(boost::filesystem::exists(dir.Join("install/AppData/evil")));
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_TRUE(capture.Contains("Locale is set to ../evil", "INFO"));
}

TEST(CatalogueNameTest, Table)
{
    // Dots are fine inside a name but not as the whole of "." or "..", and both kinds of slash are
    // refused. A leading space stays valid, so the name is not trimmed.
    const struct
    {
        const char* text;
        bool valid;
    } rows[] = {{"de", true}, {"pt_BR", true}, {"sr@latin", true}, {"de_DE.UTF-8", true}, {"Game", true},
                {"", false},  {".", false},    {"..", false},       {"../x", false},      {"a/b", false},
                {"a\\b", false},     {" Items", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(GAF::IsCatalogueName(row.text), row.valid);
    }
}
