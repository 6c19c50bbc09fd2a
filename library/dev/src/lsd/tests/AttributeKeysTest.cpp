#include "library/dev/src/lsd/AttributeKeys.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/lsd/AttributeHolder.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/xml/Document.h"
#include "library/dev/src/xml/LoadXmlOrBinaryFile.h"

namespace {

using SYS::Symbol;

TEST(AttributeKeysTest, KeysCarryTheirTextsInTableOrder)
{
    const Symbol ordered[] = {LSD::Key::CanBePointed, LSD::Key::IsWalking, LSD::Key::IsWalkingForward,
                              LSD::Key::IsWalkingBackward, LSD::Key::IsRotatingRight, LSD::Key::IsRotatingLeft,
                              LSD::Key::IsTransparent, LSD::Key::ParentUniqueId, LSD::Key::HasAmbientSound};
    for (size_t i = 1; i < sizeof(ordered) / sizeof(ordered[0]); ++i)
        EXPECT_LT(ordered[i - 1].GetIndex(), ordered[i].GetIndex());
    // The four direction flags are consecutive.
    EXPECT_EQ(LSD::Key::IsRotatingLeft.GetIndex() - LSD::Key::IsWalkingForward.GetIndex(), 3u);
    EXPECT_EQ(LSD::Key::CanBePointed, Symbol::FromCString("CanBePointed"));
    EXPECT_EQ(LSD::Key::uOffset.ToString(), "uOffset");
    EXPECT_EQ(LSD::Key::HasAmbientSound.ToString(), "HasAmbientSound");
    EXPECT_NE(LSD::Key::CanBePointed.GetIndex(), 0u);
}

TEST(AttributeKeysTest, FileTextsBecomeNumbersOrSymbolIds)
{
    const struct
    {
        const char* text;
        double number;
    } numbers[] = {{"1", 1}, {"-2.5", -2.5}, {"007", 7}, {"3.", 3}};
    for (const auto& row : numbers) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LSD::AttributeStrToR64(row.text), row.number);
    }
    // A flag written as false is set: it is a symbol id, never 0.
    for (const char* text : {"1e3", "true", "false", "Gradual"}) {
        SCOPED_TRACE(text);
        const double value = LSD::AttributeStrToR64(text);
        EXPECT_EQ(value, double(Symbol::FromCString(text).GetIndex()));
        EXPECT_NE(value, 0.0);
    }
}

TEST(AttributeKeysTest, AnUnreadableNumberRemovesTheKey)
{
    TST::LogCapture log;
    LSD::AttributeHolder holder;
    holder.SetAttribute(LSD::Key::CurrentSpeed, 200);
    const std::string text = "<e><attributes><attr name=\"CurrentSpeed\" value=\"1.2.3\"/>"
                             "<attr name=\"IsTrigger\" value=\"false\"/></attributes></e>";
    const std::unique_ptr<XML::Document> document(XML::LoadXmlBuffer(text.data(), text.size()));
    ASSERT_TRUE(document);
    LSD::ReadAttributesToAttributeHolder(*document->GetRoot(), holder);
    EXPECT_FALSE(holder.HasAttribute(LSD::Key::CurrentSpeed));
    EXPECT_TRUE(holder.HasAttribute(LSD::Key::IsTrigger));
    EXPECT_EQ(log.Count("'1.2.3' is not a valid number nor a valid symbol name", "WARN", "Quarrow.LSD"), 1);
    EXPECT_EQ(holder.GetSymbolAttribute(LSD::Key::Texture), Symbol());
}

} // namespace
