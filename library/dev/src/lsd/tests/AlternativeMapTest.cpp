/*
 * Checks how a model's clip names become a map from keyword sets to clips, and how a query picks
 * one. Clips are compiled from small models made in memory, and queries are split into keywords
 * before the lookup. The expected answer is the clip with the largest key set contained in the
 * query, or else the default. Log lines are counted too, because choosing a default without a
 * Stand clip is reported.
 */
#include "library/dev/src/lsd/AlternativeMap.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/KeywordsSetManager.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/lsd/tests/support/ModelFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SYS::Symbol;

std::vector<std::string> ModelAnimKeywords(const std::string& clip)
{
    std::vector<std::string> words;
    for (const Symbol word : LSD::ModelAnimCompiler::GetClipKeywords(clip))
        words.push_back(word.ToString());
    return words;
}

const char* const kNoStand = "No Stand anim found, using arbitrary as default one";

class AlternativeMapTest : public ::testing::Test
{
protected:
    // The model is destroyed on return while the map lives on, so the map must not depend on it.
    LSD::AnimAlternativeMap Compile(const std::vector<LSDTest::ClipShape>& clips)
    {
        const std::unique_ptr<MDL::Model> model(models.Make(clips));
        LSD::AnimAlternativeMap map;
        LSD::ModelAnimCompiler(*model).CompileTo(map);
        return map;
    }

    // One capture spans the whole test, so counts add up over several compilations.
    TST::LogCapture log;
    LSDTest::ClipModels models;
};

TEST_F(AlternativeMapTest, QueriesGetTheLargestContainedKeySet)
{
    const LSD::AnimAlternativeMap map = Compile({{"Stand"}, {"Walk"}, {"WalkHappy"}, {"Talk_Stand"}});
    EXPECT_EQ(map.GetDefault(), Symbol::FromCString("Stand"));
    EXPECT_EQ(log.Count(kNoStand), 0);
    const struct
    {
        // "Walk Sad" lacks Happy, so only Walk fits; "HappyWalkTalk" splits at capitals, and Walk
        // with Happy beats the single words. "Talk" finds Talk_Stand without naming Stand, and
        // "Sad" fits nothing and gets the default.
        const char* query;
        const char* clip;
    } rows[] = {
        {"Walk Happy", "WalkHappy"}, {"Walk Sad", "Walk"}, {"Talk", "Talk_Stand"}, {"Sad", "Stand"},
        {"", "Stand"},               {"HappyWalkTalk", "WalkHappy"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.query);
        EXPECT_EQ(map.Lookup(LSD::SplitKeywords(row.query)).ToString(), row.clip);
    }
    EXPECT_TRUE(map.IsNonTrivial());
}

TEST_F(AlternativeMapTest, WithoutStandTheFirstEntryIsTheDefaultOncePerCompilation)
{
    const LSD::AnimAlternativeMap map = Compile({{"Run_2"}, {"Jump"}});
    EXPECT_EQ(log.Count(kNoStand, "INFO", "Quarrow.LSD"), 1);
    // First means first in the map's own order, which need not be the order of the clips.
    EXPECT_EQ(map.GetDefault(), map.GetEntries().begin()->second);
    // Run_2 is one keyword, not Run.
    EXPECT_EQ(map.Lookup(LSD::SplitKeywords("Run_2")), Symbol::FromCString("Run_2"));
    EXPECT_EQ(ModelAnimKeywords("Run_2"), std::vector<std::string>{"Run_2"});

    // Compiling again adds to the map and keeps its default: no new line.
    const std::unique_ptr<MDL::Model> model(models.Make({{"Stand_Stand"}}));
    LSD::AnimAlternativeMap again = map;
    LSD::ModelAnimCompiler(*model).CompileTo(again);
    // The added Stand clip becomes the default in place of the arbitrary one, and the two copied
    // entries plus this one make three.
    EXPECT_EQ(again.GetDefault(), Symbol::FromCString("Stand_Stand"));
    EXPECT_EQ(again.GetEntries().size(), 3u);
    EXPECT_EQ(log.Count(kNoStand), 1);

    // A model without clips (or still loading) adds nothing and says nothing.
    const LSD::AnimAlternativeMap empty = Compile({});
    EXPECT_TRUE(empty.GetEntries().empty());
    EXPECT_EQ(empty.GetDefault(), Symbol());
    // Still the single line from the first compilation.
    EXPECT_EQ(log.Count(kNoStand), 1);
}

// A map is trivial when a lookup can give only one answer: it is empty, or its one entry is also
// the default. A different default or a second entry makes two answers possible.
TEST_F(AlternativeMapTest, OneEntryEqualToTheDefaultIsTrivial)
{
    LSD::AnimAlternativeMap map;
    EXPECT_FALSE(map.IsNonTrivial());
    map[LSD::SplitKeywords("Stand")] = Symbol::FromCString("Stand");
    map.SetDefault(Symbol::FromCString("Stand"));
    EXPECT_FALSE(map.IsNonTrivial());
    map.SetDefault(Symbol::FromCString("Idle"));
    EXPECT_TRUE(map.IsNonTrivial());
    map.SetDefault(Symbol::FromCString("Stand"));
    map[LSD::SplitKeywords("Walk")] = Symbol::FromCString("Walk");
    EXPECT_TRUE(map.IsNonTrivial());
    map.Clear();
    EXPECT_FALSE(map.IsNonTrivial());
}

} // namespace
