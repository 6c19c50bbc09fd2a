// Keyword words, the pushed keyword stack, the keyword condition, the
// element's keyword evaluation and the two animation components.
#include "library/dev/src/lsd/KeywordsSetManager.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/lsd/ElementComponent.h"
#include "library/dev/src/lsd/ElementKeywordSetHolder.h"
#include "library/dev/src/lsd/KeywordConfiguration.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/lsd/tests/support/ElementFixtures.h"
#include "library/dev/src/testsupport/LogCapture.h"

namespace {

using SYS::Symbol;
using Words = std::vector<std::string>;

// Orders the words by spelling, so expected lists are alphabetical whatever order the set yields
// them in.
Words Sorted(const LSD::KeywordSet& set)
{
    Words words;
    for (const Symbol word : set)
        words.push_back(word.ToString());
    std::sort(words.begin(), words.end());
    return words;
}

// In these rows a word starts at a capital, takes the lower-case letters after it and then
// underscores and digits. A run of capitals stays in one word, so HTTPServer is not cut before
// Server. Letters outside a word are lost: walkFast gives only Fast, and Run__12x loses its x.
TEST(KeywordsSetManagerTest, TextsSplitIntoCapitalisedWords)
{
    const struct
    {
        const char* text;
        Words words;
    } rows[] = {
        {"WalkFastLeft", {"Fast", "Left", "Walk"}},
        {"Idle_2 Wave", {"Idle_2", "Wave"}},
        {"walkFast", {"Fast"}},
        {"Run__12x", {"Run__12"}},
        {"HTTPServer", {"HTTPServer"}},
        {"no capitals", {}},
        {"", {}},
    };
    for (const auto& row : rows) {
        // Names the text of the failing row, since all rows share one expectation.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Sorted(LSD::SplitKeywords(row.text)), row.words);
    }
}

// The number given to Push is how often the entry plays, with 0 meaning until popped. The first
// Advance after a push makes the new entry current, and the following ones stand for the end of an
// animation.
TEST(KeywordsSetManagerTest, CountedEntryLeavesAfterItsAnimationEnds)
{
    LSD::KeywordsSetManager stack;
    stack.Advance(); // empty: nothing
    EXPECT_TRUE(stack.GetCurrent().empty());
    stack.Push("Walk", 0);
    EXPECT_TRUE(stack.GetCurrent().empty()); // a push alone selects nothing
    stack.Advance();
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Walk"});

    stack.Push("Wave", 1);
    stack.Advance(); // the push step
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Wave"});
    stack.Advance(); // the animation ends
    // The same Advance that drops Wave, whose count of 1 is used up, also selects Walk again.
    // There is no step in between with nothing selected.
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Walk"});
    EXPECT_EQ(stack.GetSize(), 1u);

    // A repeating entry stays until popped.
    for (int i = 0; i < 5; ++i)
        stack.Advance();
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Walk"});
    // Popping the current entry empties the selection at once, without waiting for an Advance.
    stack.Pop();
    EXPECT_TRUE(stack.GetCurrent().empty());
    EXPECT_TRUE(stack.IsEmpty());
    stack.Pop(); // empty: nothing

    stack.Push("Sit", 2);
    // A negative count is accepted. Sit gets no Advance of its own before Jump covers it, so the
    // next Advance goes straight to the top entry.
    stack.Push("Jump", -1);
    stack.Advance();
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Jump"});
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_TRUE(stack.GetCurrent().empty());
}

// Wave is pushed without an Advance, so Walk is still current when Pop takes Wave away. Pop may
// empty the selection only when the entry it removes is the current one.
TEST(KeywordsSetManagerTest, PoppingAnEntryBelowTheCurrentKeepsTheCurrent)
{
    LSD::KeywordsSetManager stack;
    stack.Push("Walk", 0);
    stack.Advance();
    stack.Push("Wave", 3);
    stack.Pop(); // the top was not current
    EXPECT_EQ(Sorted(stack.GetCurrent()), Words{"Walk"});
}

class AnimKeywordTest : public ::testing::Test
{
protected:
    void SetUp() override { state = LuaPlus::LuaState::Create(true); }
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    // The chunk must define a global function named condition. The keyword keeps the function
    // object and not the name, so a later chunk can define condition anew for another keyword.
    LSD::AnimKeyword FunctionKeyword(const char* chunk)
    {
        // An ASSERT would not compile here, because it returns without a value and this method
        // returns a keyword.
        EXPECT_EQ(state->DoString(chunk), 0);
        LSD::AnimKeyword keyword;
        keyword.luaCondition = state->GetGlobals().GetByName("condition");
        return keyword;
    }

    TST::LogCapture log;
    LuaPlus::LuaState* state = nullptr;
};

TEST_F(AnimKeywordTest, AttributeKeywordNeedsANonZeroValue)
{
    LSD::AnimKeyword keyword;
    keyword.SetAttribute("IsTired");
    LSD::AttributeHolder attributes;
    // An attribute the element does not have counts as zero, so there is no match.
    EXPECT_FALSE(keyword.Matches(attributes, true));
    // A fraction is used so that a test that cut the value to an integer would fail: 0.5 would
    // become 0 and not match.
    attributes.SetAttribute(Symbol::FromCString("IsTired"), 0.5);
    // Attribute conditions do not depend on the Lua switch, which is off here.
    EXPECT_TRUE(keyword.Matches(attributes, false));
    attributes.SetAttribute(Symbol::FromCString("IsTired"), 0.0);
    EXPECT_FALSE(keyword.Matches(attributes, true));
}

TEST_F(AnimKeywordTest, FunctionKeywordRunsOnlyWhenAllowedAndFailsQuietlyOnce)
{
    const LSD::AnimKeyword counting = FunctionKeyword("calls = 0 function condition() calls = calls + 1 return true end");
    const LSD::AttributeHolder attributes;
    EXPECT_FALSE(counting.Matches(attributes, false));
    // The counter shows that the function was not called at all, which the false result alone
    // would not prove.
    EXPECT_EQ(state->GetGlobals().GetByName("calls").GetInteger(), 0);
    EXPECT_TRUE(counting.Matches(attributes, true));
    EXPECT_EQ(state->GetGlobals().GetByName("calls").GetInteger(), 1);

    const LSD::AnimKeyword raising = FunctionKeyword("function condition() error('no luck') end");
    log.Clear();
    EXPECT_FALSE(raising.Matches(attributes, true));
    int reports = 0;
    for (const TST::LogEntry& entry : log.Entries())
        reports += entry.logger == "Quarrow.LUA.Exception" && entry.message.find("no luck") != std::string::npos;
    // The error raised in Lua is caught and reported a single time, and the caller just sees no
    // match.
    EXPECT_EQ(reports, 1) << log.Dump();

    // Not a function: the call cannot even be made.
    LSD::AnimKeyword nothing;
    log.Clear();
    EXPECT_FALSE(nothing.Matches(attributes, true));
    EXPECT_TRUE(log.Contains("m_functionObj.IsFunction()")) << log.Dump();
    // Neither the raising call nor the one that could not be made may leave values on the Lua
    // stack.
    EXPECT_EQ(state->GetTop(), 0);
}

// Runs a Lua probe that records what "elt" was, then may raise.
class ProbingComputations : public LSDTest::FakeComputations
{
public:
    // The word goes into the result before the throw, so a raising run fails after it has already
    // produced output.
    void ComputeKeywords(LSD::KeywordSet& result, const LSD::AttributeHolder&, bool luaAllowed,
                         const std::vector<std::string>&) override
    {
        ++calls;
        allowed = luaAllowed;
        // Stores the answer in a global, because elt is cleared again by the time the test can
        // look.
        state->DoString("seen = elt ~= nil");
        result.insert(Symbol::FromCString("Evaluated"));
        if (raise)
            throw std::runtime_error("condition raised");
    }
    LuaPlus::LuaState* GetLuaState() override { return state; }

    LuaPlus::LuaState* state = nullptr;
    int calls = 0;
    bool allowed = false;
    bool raise = false;
};

TEST(ElementKeywordSetHolderTest, EvaluatesOnceWithEltSetAndAlwaysClearsIt)
{
    // Created outside the inner block and destroyed after it, so the element, its parent table and
    // the holders are gone before the state they refer to.
    LuaPlus::LuaState* const state = LuaPlus::LuaState::Create(true);
    {
        LSDTest::ElementWorld world;
        ProbingComputations computations;
        computations.state = state;
        LSDTest::TestElement element(&world.parameters, &computations, &world.render);
        element.SetElementName("hero");
        LuaPlus::LuaObject parent = state->GetGlobals().CreateTable("Level");
        // Gives the element its Lua table. The element named plain below skips this step, and that
        // is what turns function conditions off for it.
        element.InitLuaObject(parent);

        LSD::ElementKeywordSetHolder holder(&computations);
        holder.Evaluate(element);
        holder.Evaluate(element);
        // The second Evaluate reuses the first result; only SetOutOfDate makes the holder compute
        // again.
        EXPECT_EQ(computations.calls, 1);
        EXPECT_TRUE(computations.allowed);
        EXPECT_TRUE(state->GetGlobals().GetByName("seen").GetBoolean());
        EXPECT_TRUE(state->GetGlobals().GetByName("elt").IsNil());
        EXPECT_EQ(Sorted(holder.GetKeywordSet()), Words{"Evaluated"});
        // The evaluated words and the pushed words are kept apart: Evaluated is in the set, yet
        // nothing is current until something is pushed and advanced.
        EXPECT_TRUE(holder.GetCurrentKeywords().empty());
        holder.GetManager().Push("Wave", 1);
        holder.GetManager().Advance();
        EXPECT_EQ(Sorted(holder.GetCurrentKeywords()), Words{"Wave"});

        // A condition that raises leaves "elt" nil all the same.
        holder.SetOutOfDate();
        computations.raise = true;
        EXPECT_THROW(holder.Evaluate(element), std::runtime_error);
        EXPECT_TRUE(state->GetGlobals().GetByName("elt").IsNil());

        // Without a Lua object no function condition may run.
        LSDTest::TestElement plain(&world.parameters, &computations, &world.render);
        LSD::ElementKeywordSetHolder other(&computations);
        computations.raise = false;
        other.Evaluate(plain);
        EXPECT_FALSE(computations.allowed);
        // The probe did run for the plain element and overwrote seen, which was true after the
        // first evaluation. False means that elt stayed nil throughout.
        EXPECT_FALSE(state->GetGlobals().GetByName("seen").GetBoolean());
    }
    LuaPlus::LuaState::Destroy(state);
}

TEST(AnimationComponentsTest, PushedWaveHandsBackToWalkThroughTheElement)
{
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> element(world.Make());
    element->PushAnimKeywords("Walk", 0);
    element->PushAnimKeywords("Wave", 1);
    const LSD::ElementKeywordSetHolder& holder = element->GetKeywordHolder();
    // No explicit Advance is needed on this route: pushing through the element also takes the push
    // step, unlike a bare Push on the manager.
    EXPECT_EQ(Sorted(holder.GetCurrentKeywords()), Words{"Wave"});
    element->OnAnimationEnds();
    EXPECT_EQ(Sorted(holder.GetCurrentKeywords()), Words{"Walk"});
    element->PopAnimKeywords();
    EXPECT_TRUE(holder.GetCurrentKeywords().empty());
}

TEST(AnimationComponentsTest, HalfSpeedTruncatesTheFrameStep)
{
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> element(world.Make());
    auto* model = new LSDTest::FakeModel;
    element->SetModel(model);
    element->SetAttribute(Symbol::FromCString("AnimSpeed"), 0.5);
    // Drops whatever was recorded while the model was being set up, so only the three frames below
    // are compared.
    model->elapsed.clear();
    for (const uint32_t frame : {16u, 1u, 3u}) {
        world.computations.delta = frame;
        element->ComputeAnimation();
    }
    // Half of 16, 1 and 3 is 8, 0.5 and 1.5, cut to 8, 0 and 1. The lost halves are not carried
    // over to the next frame.
    EXPECT_EQ(model->elapsed, (std::vector<int32_t>{8, 0, 1}));
}

TEST(AnimationComponentsTest, BoneScaleAppliesEachFrameAndOneRestores)
{
    LSDTest::ElementWorld world;
    std::unique_ptr<LSDTest::TestElement> element(world.Make());
    auto* model = new LSDTest::FakeModel;
    SPM::TNode& bone = model->nodes["Spine"];
    element->SetModel(model);
    element->SetBoneScale("Spine", SPM::V3d(2, 2, 2));
    // A scale for a bone the model lacks must neither fail nor disturb the other bones.
    element->SetBoneScale("Missing", SPM::V3d(3, 3, 3));
    auto* const component = dynamic_cast<LSD::ScaleBoneComponent*>(element->GetComponent("ScaleBone"));
    ASSERT_TRUE(component);

    // The animation sets the bone each frame; the scale follows it.
    const SPM::Mtx4x3 animated = SPM::Mtx4x3::Identity();
    bone.SetLocalMatrix(animated);
    component->Compute();
    EXPECT_EQ(bone.GetLocalMatrix().right, SPM::V3d(2, 0, 0));
    EXPECT_EQ(bone.GetLocalMatrix().at, SPM::V3d(0, 0, 2));
    EXPECT_EQ(component->GetScales().size(), 2u); // the missing bone stays

    // A scale of one removes the entry instead of storing it, which is why only the one for
    // Missing is left below.
    element->SetBoneScale("Spine", SPM::V3d(1, 1, 1));
    bone.SetLocalMatrix(animated);
    component->Compute();
    EXPECT_EQ(bone.GetLocalMatrix().right, SPM::V3d(1, 0, 0));
    EXPECT_EQ(component->GetScales().size(), 1u);

    // A model still loading is left alone.
    element->SetBoneScale("Spine", SPM::V3d(2, 2, 2));
    model->ready = false;
    component->Compute();
    // Still the value from the previous step: the new scale of 2 is stored but not applied while
    // the model is not ready.
    EXPECT_EQ(bone.GetLocalMatrix().right, SPM::V3d(1, 0, 0));
}

} // namespace
