#include "library/dev/src/lsd/AttributeHolder.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using SYS::Symbol;

class CountingHolder : public LSD::AttributeHolder
{
public:
    using LSD::AttributeHolder::AttributeHolder;
    void OnAttributeChanged() override { ++changes; }
    int changes = 0;
};

const Symbol IsTrigger = Symbol::FromCString("IsTrigger");

TEST(AttributeHolderTest, ElementsReadTheirDefinitionUntilTheirFirstWrite)
{
    CountingHolder definition;
    definition.SetAttribute(IsTrigger, 1);
    CountingHolder written(&definition);
    CountingHolder untouched(&definition);
    EXPECT_EQ(written.GetAttribute(IsTrigger), 1);
    EXPECT_EQ(written.GetOwnMap(), nullptr);

    written.SetAttribute(IsTrigger, 0);
    EXPECT_EQ(written.GetAttribute(IsTrigger), 0);
    EXPECT_FALSE(written.HasAttribute(IsTrigger));
    EXPECT_EQ(written.changes, 1);

    definition.SetAttribute(IsTrigger, 5);
    EXPECT_EQ(written.GetAttribute(IsTrigger), 0);
    EXPECT_EQ(untouched.GetAttribute(IsTrigger), 5);
    EXPECT_EQ(untouched.changes, 0);

    // A copy is independent of its source but keeps the parent.
    CountingHolder copy(written);
    copy.SetAttribute(IsTrigger, 2);
    EXPECT_EQ(written.GetAttribute(IsTrigger), 0);
    EXPECT_EQ(copy.GetParent(), &definition);
    untouched = copy;
    EXPECT_EQ(untouched.GetAttribute(IsTrigger), 2);
}

TEST(AttributeHolderTest, CreatingTheMapKeepsTheAttributesAHolderHas)
{
    const Symbol zone = Symbol::FromCString("ZoneName");
    CountingHolder definition;
    definition.SetAttribute(IsTrigger, 1);
    definition.SetAttribute(zone, 3);
    CountingHolder element(&definition);
    // Without a map of its own the holder starts from its definition's.
    element.CreateAttributeMap();
    ASSERT_NE(element.GetOwnMap(), nullptr);
    EXPECT_EQ(element.GetAttribute(zone), 3);
    element.SetAttribute(IsTrigger, 0);
    element.SetAttribute(zone, 7);
    const LSD::AttributeMap* const own = element.GetOwnMap();
    element.CreateAttributeMap();
    EXPECT_EQ(element.GetOwnMap(), own);
    EXPECT_EQ(element.GetAttribute(zone), 7);
    EXPECT_FALSE(element.HasAttribute(IsTrigger));
}

TEST(AttributeHolderTest, OnlyChangesOfTheStoredValueNotify)
{
    CountingHolder holder;
    const Symbol speed = Symbol::FromCString("AnimSpeed");
    holder.SetAttribute(speed, 1.5);
    holder.SetAttribute(speed, 1.5);
    EXPECT_EQ(holder.changes, 1);
    holder.SetAttribute(Symbol::FromCString("Absent"), 0);
    EXPECT_EQ(holder.changes, 1);
    holder.SetAttribute(speed, 0);
    EXPECT_EQ(holder.changes, 2);
    EXPECT_TRUE(holder.GetOwnMap()->empty());

    // One-shot attributes go without a word.
    holder.SetAttribute(Symbol::FromCString("Texture"), 3);
    EXPECT_TRUE(holder.EraseOwnAttribute(Symbol::FromCString("Texture")));
    EXPECT_FALSE(holder.EraseOwnAttribute(Symbol::FromCString("Texture")));
    EXPECT_EQ(holder.changes, 3);

    holder.IncreaseAnimCounterDone(1);
    holder.IncreaseAnimCounterDone(2);
    EXPECT_EQ(holder.GetAttribute(Symbol::FromCString("AnimCounterDone")), 3);
}

TEST(AttributeHolderTest, SymbolsAreStoredAsTheirNumber)
{
    LSD::AttributeHolder holder;
    const Symbol path = Symbol::FromCString("MotionPathToFollow");
    const Symbol tour = Symbol::FromCString("city/tour");
    holder.SetSymbolAttribute(path, tour);
    EXPECT_EQ(holder.GetSymbolAttribute(path), tour);
    EXPECT_EQ(holder.GetSymbolAttribute(Symbol::FromCString("Absent")), Symbol());
    holder.SetBoolAttribute(path, true);
    EXPECT_EQ(holder.GetAttribute(path), 1);

    // Truncated towards zero, low 32 bits kept; beyond 64 bits no symbol.
    const struct
    {
        double stored;
        uint32_t symbol;
    } rows[] = {{7.9, 7}, {4294967296.0 + 3, 3}, {-1.0, 0xFFFFFFFFu}, {1e19, 0}, {-1e300, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        holder.SetAttribute(path, row.stored);
        EXPECT_EQ(holder.GetSymbolAttribute(path).GetIndex(), row.symbol);
    }
}

TEST(AttributeHolderTest, DataFileTextsAreNumbersOrSymbols)
{
    TST::LogCapture log;
    const struct
    {
        const char* text;
        double number;
    } numbers[] = {{"12", 12}, {"-0.5", -0.5}, {"-.5", -0.5}, {"1.5", 1.5}, {"007", 7}, {"1.2.3", 0}, {".", 0}};
    for (const auto& row : numbers) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LSD::AttributeStrToR64(row.text), row.number);
    }
    EXPECT_EQ(log.Count("'1.2.3' is not a valid number nor a valid symbol name", "WARN", "Quarrow.LSD"), 1);
    EXPECT_EQ(log.Count("'.' is not a valid number nor a valid symbol name", "WARN", "Quarrow.LSD"), 1);

    for (const char* text : {"+5", "1e3", "Walk", "-"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LSD::AttributeStrToR64(text), double(Symbol::FromCString(text).GetIndex()));
    }
}

TEST(AttributeHolderTest, AttributeBlocksOfAnXmlElement)
{
    const std::string text = "<def><attributes><attr name=\"IsTrigger\" value=\"1\"/>"
                             "<attr name=\"AnimSpeed\" value=\"1.5\"/><attr value=\"3\"/>"
                             "<attr name=\"Empty\" value=\"\"/><attr name=\"NoValue\"/>"
                             "<attr name=\"MotionPathToFollow\" value=\"tour\"/></attributes>"
                             "<other><attr name=\"Ignored\" value=\"1\"/></other>"
                             "<attributes><attr name=\"IsTrigger\" value=\"0\"/></attributes></def>";
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    ASSERT_TRUE(document);
    CountingHolder holder;
    LSD::ReadAttributesToAttributeHolder(*document->GetRoot(), holder);
    EXPECT_FALSE(holder.HasAttribute(IsTrigger));
    EXPECT_EQ(holder.GetAttribute(Symbol::FromCString("AnimSpeed")), 1.5);
    EXPECT_EQ(holder.GetSymbolAttribute(Symbol::FromCString("MotionPathToFollow")), Symbol::FromCString("tour"));
    EXPECT_EQ(holder.GetOwnMap()->size(), 2u);
}

class AttributeLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        state = LuaPlus::LuaState::Create(true);
        LuaPlus::LuaObject element = state->GetGlobals().CreateTable("element");
        LSD::CreateLuaAttributesTable(element, holder);
    }
    void TearDown() override { LuaPlus::LuaState::Destroy(state); }

    void Run(const std::string& code) { ASSERT_EQ(state->DoString(code.c_str()), 0) << code; }

    LuaPlus::LuaState* state = nullptr;
    CountingHolder holder;
};

TEST_F(AttributeLuaTest, NumbersGoThroughAndOtherValuesAreRefused)
{
    EXPECT_EQ(state->GetGlobals()["element"]["attributes"]["__object"].GetLightUserData(), &holder);
    Run("element.attributes.AnimSpeed = 2.5 read = element.attributes.AnimSpeed absent = element.attributes.None");
    EXPECT_EQ(holder.GetAttribute(Symbol::FromCString("AnimSpeed")), 2.5);
    EXPECT_EQ(state->GetGlobals()["read"].GetNumber(), 2.5);
    EXPECT_EQ(state->GetGlobals()["absent"].GetNumber(), 0);

    TST::LogCapture log;
    Run("function setTrue() element.attributes.IsTrigger = true end setTrue()");
    EXPECT_FALSE(holder.HasAttribute(IsTrigger));
    EXPECT_EQ(log.Count("Trying to set attribute IsTrigger with a value (true) that is not a number (boolean), "
                        "ignoring it",
                        "ERROR", "Quarrow.LSD"),
              1);
    // The call stack follows the message.
    int errors = 0;
    for (const TST::LogEntry& entry : log.Entries())
        errors += entry.level == "ERROR" && entry.logger == "Quarrow.LSD";
    EXPECT_GT(errors, 1);

    const struct
    {
        const char* value;
        const char* message;
    } rows[] = {
        {"nil", "Trying to set attribute X with a value (nil) that is not a number (nil), ignoring it"},
        {"'12'", "Trying to set attribute X with a value (12) that is not a number (string), ignoring it"},
        {"false", "Trying to set attribute X with a value (false) that is not a number (boolean), ignoring it"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        Run(std::string("element.attributes.X = ") + row.value);
        EXPECT_TRUE(log.Contains(row.message, "ERROR", "Quarrow.LSD")) << log.Dump();
    }
    EXPECT_FALSE(holder.HasAttribute(Symbol::FromCString("X")));
    // Nothing lands in the table itself.
    Run("raw = rawget(element.attributes, 'X')");
    EXPECT_TRUE(state->GetGlobals()["raw"].IsNil());
}

} // namespace
