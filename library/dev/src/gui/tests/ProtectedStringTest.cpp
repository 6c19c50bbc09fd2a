// The line edit's text record in both forms: edits keep the halves in step
// and the text reads back whole.
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/gui/ProtectedString.h"

namespace {

TEST(ProtectedStringTest, EditsReadBackTheSameInBothForms)
{
    for (const bool isProtected : {false, true}) {
        SCOPED_TRACE(isProtected ? "protected" : "plain");
        GUI::ProtectedString text(isProtected);
        text.Fill(u"h\u00e9llo");
        text.Insert(1, u"\u4e2d");
        text.InsertChar(99, u'!');
        text.Erase(0, 1);
        text.Erase(50, 2);
        EXPECT_EQ(text.GetText(), u"\u4e2d\u00e9llo!");
        EXPECT_EQ(text.ToUtf8(), "\xe4\xb8\xad\xc3\xa9llo!");
        EXPECT_EQ(text.Length(), 6u);
        const GUI::ProtectedString prefix = text.Prefix(2);
        EXPECT_EQ(prefix.IsProtected(), isProtected);
        EXPECT_EQ(prefix.ToUtf8(), "\xe4\xb8\xad\xc3\xa9");
        EXPECT_EQ(text.Prefix(100).GetText(), text.GetText());
        GUI::ProtectedString copy;
        copy.Assign(text);
        EXPECT_TRUE(copy.HasSameText(text));
        // The scrambled halves differ from fill to fill; the texts compare equal.
        GUI::ProtectedString again(isProtected);
        again.Fill(text.GetText());
        EXPECT_TRUE(again.HasSameText(text));
        EXPECT_EQ(text.GetPrimary() == text.GetText(), !isProtected);
    }
}

TEST(ProtectedStringTest, SwitchingOnScramblesAndSwitchingOffEmpties)
{
    GUI::ProtectedString text;
    text.Fill(u"pw");
    text.SetProtected(true);
    EXPECT_EQ(text.ToUtf8(), "pw");
    EXPECT_NE(text.GetPrimary(), u"pw");
    text.SetProtected(true);
    EXPECT_EQ(text.ToUtf8(), "pw") << "no change when unchanged";
    text.SetProtected(false);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(text.ToUtf8(), "");
}

} // namespace
