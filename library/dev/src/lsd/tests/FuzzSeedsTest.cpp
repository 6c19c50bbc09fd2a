// The fuzz seeds run through the loaders in every test run: each loads or is
// refused, and a refused curve is not cached.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/CustomCommands.h"
#include "library/dev/src/lsd/DefinitionXmlLoader.h"
#include "library/dev/src/lsd/EltDef.h"
#include "library/dev/src/lsd/EltDefManager.h"
#include "library/dev/src/lsd/KeywordConfiguration.h"
#include "library/dev/src/lsd/MotionPathManager.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/TestLoaderInformation.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// Gives the paths of the corpus files of one fuzz target. The callers loop over the result, so an
// empty folder would make their tests pass without loading anything; hence the expectation here. A
// folder that does not exist makes the iterator throw.
std::vector<std::string> Seeds(const char* target)
{
    std::vector<std::string> seeds;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(LUMEN_TEST_DATA_DIR) + "/../../fuzz/corpus/" + target))
        seeds.push_back(entry.path().string());
    EXPECT_FALSE(seeds.empty()) << target;
    return seeds;
}

TEST(FuzzSeedsTest, CurvesLoadOrAreRefusedUncached)
{
    for (const std::string& seed : Seeds("CurveFuzz")) {
        SCOPED_TRACE(seed);
        TST::TempDir dir;
        // Each seed gets a fresh folder and a fixed name, since the manager looks curves up by
        // name, without the extension, under the "Levels" root.
        std::filesystem::copy_file(seed, dir.Join("input.curve"));
        LSDTest::TestLoaderInformation information;
        information.roots["Levels"] = dir.Path();
        LSD::MotionPathManager manager(information);
        const SPM::Track* const track = manager.GetMotionPath("input");
        EXPECT_EQ(manager.GetCachedCount(), track ? 1u : 0u);
        // Goes over the cache in both situations, with one curve or with none; it just has to come
        // back.
        manager.ReloadAll();
    }
}

TEST(FuzzSeedsTest, BindingFilesLoadOrAreRefused)
{
    for (const std::string& seed : Seeds("BindingsFuzz")) {
        SCOPED_TRACE(seed);
        TST::TempDir dir;
        std::filesystem::copy_file(seed, dir.Join("Commands.xml"));
        LSDTest::TestLoaderInformation information;
        // The seed stands in as the user's own bindings file, while the "Commands" root points at
        // the ordinary test data.
        information.userDirectory = dir.Path();
        information.roots["Commands"] = LUMEN_TEST_DATA_DIR;
        LSD::CustomCommands commands(information);
        const bool loaded = commands.Load();
        // The expected result hangs on the seed's file name: one with "HugeCount" must be refused,
        // any other must load. A new seed that is to be refused needs that word in its name.
        EXPECT_EQ(loaded, seed.find("HugeCount") == std::string::npos);
    }
}

TEST(FuzzSeedsTest, KeywordFilesLoadAndTheirChunksRun)
{
    for (const std::string& seed : Seeds("KeywordsFuzz")) {
        SCOPED_TRACE(seed);
        LSDTest::TestLoaderInformation information;
        // The inner block makes the configuration go before the Lua state it was given is
        // destroyed.
        information.state = LuaPlus::LuaState::Create(false);
        {
            LSD::KeywordConfiguration keywords(information);
            keywords.LoadFile(seed);
            EXPECT_FALSE(keywords.GetGroups().empty());
            LSD::KeywordSet result;
            keywords.SelectKeywords(result, LSD::AttributeHolder(), {"walk", "g"}, false);
        }
        LuaPlus::LuaState::Destroy(information.state);
    }
}

TEST(FuzzSeedsTest, DefinitionFilesRegisterWhatTheyCan)
{
    for (const std::string& seed : Seeds("DefFuzz")) {
        SCOPED_TRACE(seed);
        LSDTest::TestLoaderInformation information;
        information.state = LuaPlus::LuaState::Create(false);
        {
            LSD::EltDefManager registry(information, nullptr, nullptr);
            LSD::DefinitionXmlLoader loader(&information, nullptr, nullptr);
            const LSD::EltDef_ABC* const last = LSD::LoadDefinitionFile(loader, registry, seed, false);
            // File names decide again. A truncated file registers nothing and returns null; one
            // with duplicates also returns null but leaves some definitions registered; the others
            // return a definition.
            const bool truncated = seed.find("Truncated") != std::string::npos;
            const bool duplicates = seed.find("Duplicates") != std::string::npos;
            EXPECT_EQ(last != nullptr, !truncated && !duplicates);
            EXPECT_EQ(registry.GetCount() == 0, truncated);
            // A second read of the same file is refused entry by entry.
            EXPECT_EQ(LSD::LoadDefinitionFile(loader, registry, seed, false), nullptr);
        }
        LuaPlus::LuaState::Destroy(information.state);
    }
}

} // namespace
