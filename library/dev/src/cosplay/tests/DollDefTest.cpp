// Doll definitions: finding, reading and caching ".doll" files.
#include "library/dev/src/cosplay/DollDef.h"

#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/cosplay/DollManager.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/xml/Parser.h"

namespace {

SYS::Symbol Sym(const std::string& text)
{
    return SYS::Symbol::FromString(text);
}

// Sends file access to the real disk for the length of one test and holds the doll manager
// meanwhile. The tests write their doll files into a temporary directory and read the captured
// log.
class DollDefTest : public ::testing::Test
{
protected:
    // The XML layer has to be ready before the first doll file is parsed, and once for the whole
    // suite is enough.
    static void SetUpTestSuite() { ASSERT_TRUE(XML::Initialize()); }
    void SetUp() override
    {
        previousDefault = SYS::MultiFileSystem::Instance().GetDefaultFileSystem();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(&SYS::GetStaticDiskFileSystem());
        manager = CosPlay::DollManager::GetInstance();
    }
    void TearDown() override
    {
        // Search paths must not pass from one test to the next: the exact list of logged paths
        // expected below would then grow.
        CosPlay::DollManager::ReleaseInstance();
        SYS::MultiFileSystem::Instance().SetDefaultFileSystem(previousDefault);
    }

    SYS_FileSystem* previousDefault = nullptr;
    const TST::TempDir root;
    TST::LogCapture log;
    CosPlay::DollManager* manager = nullptr;
};

} // namespace

TEST_F(DollDefTest, FileNames)
{
    EXPECT_EQ(CosPlay::DollDefCacheManager::GetFileName("avatars/body_m"), "avatars/body_m.doll");
    EXPECT_EQ(CosPlay::DollDefCacheManager::GetFileName("body_m"), "body_m.doll");
    // An existing extension is replaced, not extended: "body.alt" gives "body.doll".
    EXPECT_EQ(CosPlay::DollDefCacheManager::GetFileName("body.alt"), "body.doll");
    // The dot in "a.b" belongs to a directory and stays, while the backslash comes out as a slash.
    EXPECT_EQ(CosPlay::DollDefCacheManager::GetFileName("a.b\\c"), "a.b/c.doll");
}

TEST_F(DollDefTest, ReadsSlotsOnceFromTheSearchPathThatHoldsTheFile)
{
    // One file holds the special cases: a repeated slot key, an add-on slot without a render
    // group, a union given in two parts, a member without a key, and unknown elements.
    root.WriteFile("second/avatar.doll",
                   "<doll root=\"body_m\">"
                   "<slot key=\"head\" model=\"h1\" renderGroup=\"Mask\"/>"
                   "<slot key=\"head\" model=\"h2\" renderGroup=\"Ghost\"/>"
                   "<addonslot key=\"hat\" model=\"cap\" hotpoint=\"hp_head\"/>"
                   "<unionslot key=\"skin\"><slot key=\"head\"/><slot/><other key=\"x\"/></unionslot>"
                   "<unionslot key=\"skin\"><slot key=\"hat\"/></unionslot>"
                   "<strange key=\"ignored\"/>"
                   "</doll>");
    // This directory is never created, so the lookup has to go on to the second one, and the miss
    // must not be logged as a missing doll.
    manager->AddSearchPath(root.Join("first"));
    manager->AddSearchPath(root.Join("second"));
    const CosPlay::DollDef* const doll = manager->GetDollDef("avatar");
    ASSERT_NE(doll, nullptr);
    EXPECT_EQ(log.Count("Requested doll file does not exist : 'avatar.doll'"), 0);
    EXPECT_EQ(doll->GetRootModel(), Sym("body_m"));
    // Both "head" elements share one entry, and the later one wins: model "h2", and "Ghost" with
    // layer 8.
    ASSERT_EQ(doll->GetSlots().size(), 1u);
    const auto& head = doll->GetSlots().at(Sym("head"));
    EXPECT_EQ(head.model, Sym("h2"));
    EXPECT_EQ(CosPlay::DollDef::GetRenderLayer(head.renderGroup), 8);
    ASSERT_EQ(doll->GetAddonSlots().size(), 1u);
    EXPECT_EQ(doll->GetAddonSlots().at(Sym("hat")).hotPoint, Sym("hp_head"));
    // The "hat" element gives no render group, which counts as an unknown one and so yields 0.
    EXPECT_EQ(CosPlay::DollDef::GetRenderLayer(doll->GetAddonSlots().at(Sym("hat")).renderGroup), 0);
    // The two "skin" elements add up in file order, "head" and then "hat"; the slot without a key
    // and the element named "other" add nothing.
    EXPECT_EQ(doll->GetUnionSlots().at(Sym("skin")), (std::vector<SYS::Symbol>{Sym("head"), Sym("hat")}));

    // Cached: the file is not read again.
    root.WriteFile("second/avatar.doll", "<doll root=\"other\"/>");
    // The same pointer comes back although the file now names another root.
    EXPECT_EQ(manager->GetDollDef("avatar"), doll);
    // This deletes the definition, so the pointer held above must not be used from here on.
    manager->ClearCache();
    EXPECT_EQ(manager->GetDollDef("avatar")->GetRootModel(), Sym("other"));
}

TEST_F(DollDefTest, MissingFilesLogEverySearchPathEachTime)
{
    manager->AddSearchPath("one");
    manager->AddSearchPath("two");
    // Asked twice because a failure must not be remembered: both attempts search again and log the
    // same three lines.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(manager->GetDollDef("ghost"), nullptr);
    const std::vector<TST::LogEntry> entries = log.Entries();
    std::vector<std::string> errors;
    // Entries of other levels or loggers are left out, so the comparison sees just the errors of
    // the doll layer.
    for (const TST::LogEntry& entry : entries)
        if (entry.level == "ERROR" && entry.logger == "Quarrow.CosPlay")
            errors.push_back(entry.message);
    EXPECT_EQ(errors, (std::vector<std::string>{"Requested doll file does not exist : 'ghost.doll'",
                                                "Doll search path : 'one'", "Doll search path : 'two'",
                                                "Requested doll file does not exist : 'ghost.doll'",
                                                "Doll search path : 'one'", "Doll search path : 'two'"}));
    // A reset leaves one empty path in the list, not an empty list.
    manager->ResetSearchPaths();
    EXPECT_EQ(manager->GetCache().GetSearchPaths(), (std::list<std::string>{""}));
}

TEST_F(DollDefTest, BrokenOrForeignFilesAreNotCached)
{
    manager->AddSearchPath(root.Path());
    // The text stops inside a tag, so it is not well-formed XML.
    root.WriteFile("cut.doll", "<doll root=\"body\"><slot key=\"a\"");
    EXPECT_EQ(manager->GetDollDef("cut"), nullptr);
    // IsCached looks for the key alone, so this would also notice a null stored under the name.
    EXPECT_FALSE(manager->GetCache().IsCached(Sym("cut")));
    // This one is well-formed, but its outer element is not a doll.
    root.WriteFile("foreign.doll", "<model root=\"body\"/>");
    EXPECT_EQ(manager->GetDollDef("foreign"), nullptr);
    EXPECT_FALSE(manager->GetCache().IsCached(Sym("foreign")));

    // Without "root": cached, with no slots even when the file has some.
    root.WriteFile("bare.doll", "<doll><slot key=\"a\" model=\"m\"/></doll>");
    const CosPlay::DollDef* const bare = manager->GetDollDef("bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(manager->GetCache().IsCached(Sym("bare")));
    EXPECT_EQ(bare->GetRootModel(), SYS::Symbol());
    EXPECT_TRUE(bare->GetSlots().empty());
}
