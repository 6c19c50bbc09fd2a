/*
 * Checks the configuration text format at two levels: parser tests hand strings straight to
 * SYS::ParseOptionText, while the OptionTest fixture goes through SYS_Option and files in a
 * temporary directory. Data runs from text to nested sections of keys and values, and back to text
 * through EscapeOptionValue or a saved file. Several tests hinge on the end of a block: a writable
 * SYS_Option stores its file when it is destroyed, so the file is inspected after the closing
 * brace. Named sections have to be selected before their keys are read, and an overlay takes
 * effect at such a selection. The last test loads the sample configuration files instead of
 * temporary ones.
 */
#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionValues.h"

#include <array>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "library/dev/src/sys/OptionParser.h"
#include "library/dev/src/sys/ValuelessKeysSkipped.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace {

// "section/key=value" of every entry, sections and keys in order, joined by '|'.
std::string Dump(const SYS::OptionSections& sections)
{
    // The unnamed section prints as an empty name, so its key a with value 1 gives "/a=1". A
    // section without entries adds nothing, so a Dump() cannot show whether an empty section was
    // created.
    std::string out;
    for (const auto& section : sections)
        for (const auto& entry : section.second) {
            if (!out.empty())
                out += "|";
            out.append(section.first).append("/").append(entry.first).append("=").append(entry.second);
        }
    return out;
}

struct ParseCase
{
    const char* name;
    // A std::string rather than a C string, because one row carries a zero byte in the middle.
    std::string text;
    // The expected result.ok. Rows with false leave entries empty, as their sections are not
    // compared.
    bool accepted;
    std::string entries; // Dump() of an accepted text
};

} // namespace

TEST(OptionParserTest, AcceptsAndRejectsAsTheFormatSays)
{
    // Longer than a stored value may be: of these 3000 characters the last row expects the first
    // 2047, with the text still accepted.
    const std::string longRun(3000, 'x');
    // Many rows differ from a neighbour in one detail. After "a =", a next line "b = 1" makes the
    // text invalid because b is itself a key, while a quoted empty value before it is fine, and a
    // last bare word b after "a = 1" joins that value to give "1 b". The zero-byte row passes its
    // length, 5 + 1 + 5 = 11, because the constructor without a length would stop at the zero and
    // the parser would not meet it.
    const ParseCase cases[] = {
        {"byte-order mark and comments only", "\xEF\xBB\xBF// note\r\n/* block\r\n comment */\r\n", true, ""},
        {"unquoted words joined by one space", "a = a   b", true, "/a=a b"},
        {"quoted words", "a = \"a b\"", true, "/a=a b"},
        {"line comment ends an unquoted value", "a = a // b\r\n", true, "/a=a"},
        {"line comment kept inside quotes", "a = \"a // b\"", true, "/a=a // b"},
        {"escaped quotes and backslashes", "a = \"say \\\"hi\\\" \\\\ \\q\"", true, "/a=say \"hi\" \\ q"},
        {"two keys on one line", "[General] Width = 800 Height = 600", true, "General/Height=600|General/Width=800"},
        {"key without value before the next key", "a =\nb = 1", false, ""},
        {"empty quoted value before the next key", "a = \"\"\nb = 1", true, "/a=|/b=1"},
        {"header with blanks", "[ Name ]\nk = v", true, "Name/k=v"},
        {"header with a blank after the bracket", "[ Name]\nk = v", true, "Name/k=v"},
        {"quoted header in key position", "\"[Q]\" k = v", true, "Q/k=v"},
        {"header cut off", "a = 1\n[Name", false, ""},
        {"header cut off after its name", "[ Name", false, ""},
        {"missing closing quote", "a = \"open\nb = 2\n", false, ""},
        {"backslash at the very end of a quote", "a = \"open\\", false, ""},
        {"value beginning with ]", "a = ]x", false, ""},
        {"value beginning with [", "a = [x", false, ""},
        {"quoted value beginning with [", "a = \"[x\"", true, "/a=[x"},
        {"empty quoted token after a key", "a \"\" 1", false, ""},
        {"key with nothing after it", "a = 1\n[S] b", true, "/a=1"},
        {"a last word without separator joins the value", "a = 1\nb", true, "/a=1 b"},
        {"key with only its separator", "a = 1\nb =", true, "/a=1|/b="},
        {"empty quoted key stops the reading", "[S]\n\"\"\nb = 2", true, ""},
        {"no blanks around separators", "a=1 b=2", true, "/a=1|/b=2"},
        {"block comment inside a token", "a = x/*c*/y z/* c */", true, "/a=xy z"},
        {"block comment hides a key", "/* a = 1 */ b = 2", true, "/b=2"},
        {"later value replaces", "a = 1\na = 2", true, "/a=2"},
        {"header inside a value starts a section", "a = 1 [S] b = 2", true, "/a=1|S/b=2"},
        {"closing bracket later in a value", "a = 1 ]", true, "/a=1 ]"},
        {"zero byte ends the input", std::string("a = 1\0b = 2", 11), true, "/a=1"},
        {"double quote ends an unquoted token", "a = x\"y\"", true, "/a=x y"},
        {"overlong run continues as the next token", "k = " + longRun, true,
         "/k=" + longRun.substr(0, 2047)},
    };
    // The checks in this loop are EXPECT, not ASSERT, so one failing row does not hide the rows
    // after it.
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(row.name);
        SYS::OptionSections sections;
        // The text goes in as a begin and an end pointer, so its length does not depend on a
        // terminating zero.
        const SYS::OptionParseResult result = SYS::ParseOptionText(row.text.data(), row.text.data() + row.text.size(), sections);
        EXPECT_EQ(result.ok, row.accepted) << result.error;
        // A row that was wrongly refused has already failed above with its error text, so
        // comparing its sections too would only add noise.
        if (row.accepted && result.ok) {
            EXPECT_EQ(Dump(sections), row.entries);
        }
        if (!row.accepted) {
            // A refusal has to come with a message, but its wording is left open.
            EXPECT_FALSE(result.error.empty());
        }
    }
}

// Only while asked for: keys without a value get no entry, the rest is
// read, and each skipped key is noted with the line of what follows it.
TEST(OptionParserTest, KeysWithoutAValueAreSkippedWhenAskedFor)
{
    struct Case
    {
        // Shown by SCOPED_TRACE when a check on this row fails.
        const char* name;
        std::string text;
        std::string entries;
        std::string noted; // "line:key" each, joined by ' '
    };
    const Case cases[] = {
        {"one key", "a =\nb = 1", "/b=1", "2:a"},
        {"a run of keys", "a =\nb =\nc =\nd = 4\ne = 5", "/d=4|/e=5", "2:a 3:b 4:c"},
        {"before a header", "[S]\na = 1\nb =\n[T]\nc = 3", "S/a=1|T/c=3", "4:b"},
        {"the last key of the text", "a = 1\nb =", "/a=1|/b=", ""},
        {"an empty quoted value is a value", "a = \"\"\nb = 1", "/a=|/b=1", ""},
        {"a value on the next line is still a value", "a =\nword", "/a=word", ""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SYS::OptionSections sections;
        // The parser is not handed this object. Its existence during the call switches the
        // skipping on, so it must be declared before the parse and live through it. A new one for
        // each row starts with no notes.
        SYS::ValuelessKeysSkipped skipped;
        const SYS::OptionParseResult result =
            SYS::ParseOptionText(row.text.data(), row.text.data() + row.text.size(), sections);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(Dump(sections), row.entries);
        std::string noted;
        // Builds the same "line:key" list as the table, with a blank between notes but none in
        // front of the first.
        for (const auto& [line, key] : skipped.GetNoted())
            noted += (noted.empty() ? "" : " ") + std::to_string(line) + ":" + key;
        EXPECT_EQ(noted, row.noted);
    }
    // Without the guard the text is refused as before.
    const std::string text = "a =\nb = 1";
    // The guards of the loop are gone by now, so the same text as in the first row fails again.
    SYS::OptionSections sections;
    EXPECT_FALSE(SYS::ParseOptionText(text.data(), text.data() + text.size(), sections).ok);
    // A file of nothing else: a few named, the rest counted.
    std::string many;
    for (int i = 0; i < 1000; ++i)
        many += "k" + std::to_string(i) + " =\n";
    // Gives k999 a key to follow it. Without this line k999 would be the last key of the text,
    // would keep an empty value, and the count would be 999.
    many += "last = 1";
    SYS::ValuelessKeysSkipped skipped;
    SYS::OptionSections more;
    ASSERT_TRUE(SYS::ParseOptionText(many.data(), many.data() + many.size(), more).ok);
    // The count goes on after the list of names has stopped growing at kNamedLimit, so the two
    // figures differ for a long run.
    EXPECT_EQ(skipped.GetCount(), 1000u);
    EXPECT_EQ(skipped.GetNoted().size(), SYS::ValuelessKeysSkipped::kNamedLimit);
    EXPECT_EQ(Dump(more), "/last=1");
}

TEST(OptionParserTest, OverlongValueIsCutAndCounted)
{
    // Two words of 2000 characters and the joining blank make 4001. Either word would fit alone,
    // so the cut has to happen while the words are joined.
    const std::string text = "k = " + std::string(2000, 'a') + " " + std::string(2000, 'b');
    SYS::OptionSections sections;
    const auto result = SYS::ParseOptionText(text.data(), text.data() + text.size(), sections);
    ASSERT_TRUE(result.ok);
    // Counts values, not characters or words: one key was shortened, so the figure is 1. Cutting
    // is not an error, and result.ok stays true.
    EXPECT_EQ(result.cutValues, 1u);
    EXPECT_EQ(sections[""]["k"].size(), SYS::kOptionValueLimit);
}

TEST(OptionParserTest, EscapedValuesReadBackUnchanged)
{
    struct Row
    {
        std::string value;
        std::string written;
    };
    // Letters, digits, the dot and the underscore stay bare in these rows. A minus sign, colon,
    // slash, blank, quote or backslash brings quotes, and so does an empty value, which would
    // otherwise look like a key without one. Inside the quotes a quote or backslash gets a
    // backslash in front, so a"b\c grows from 5 characters to 9.
    const Row rows[] = {
        {"1.5f", "1.5f"},        {"800", "800"},           {"Default_1", "Default_1"},
        {"-1", "\"-1\""},        {"C:/Data", "\"C:/Data\""}, {"two words", "\"two words\""},
        {"", "\"\""},            {"a\"b\\c", "\"a\\\"b\\\\c\""}, {"http://x/y // z", "\"http://x/y // z\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const std::string written = SYS::EscapeOptionValue(row.value);
        EXPECT_EQ(written, row.written);
        // Parsing the written form inside a whole line checks that EscapeOptionValue and
        // ParseOptionText agree, beyond the expected text above.
        const std::string line = "k = " + written + "\r\n";
        SYS::OptionSections sections;
        ASSERT_TRUE(SYS::ParseOptionText(line.data(), line.data() + line.size(), sections).ok);
        EXPECT_EQ(std::string(sections[""]["k"]), row.value);
    }
}

// Google Test builds a new fixture object for each test, so tests can reuse file names such as
// m.cfg or t.cfg in their own dir.
class OptionTest : public testing::Test
{
protected:
    TST::TempDir dir;
};

TEST_F(OptionTest, SavedFileHasSectionsInOrderAndValuesInTheirFormats)
{
    const std::string path = dir.Join("out.cfg");
    {
        // The inner block ends the life of this option before the file is read. There is no call
        // to Save(), so the destructor is what writes the file.
        SYS_Option option;
        ASSERT_TRUE(option.LoadWritable(path));
        ASSERT_TRUE(option.UseSection("Video"));
        EXPECT_TRUE(option.Set("Scale", 2.f));
        EXPECT_TRUE(option.Set("Gamma", 0.25f));
        EXPECT_TRUE(option.Set("Offset", int32_t(-3)));
        EXPECT_TRUE(option.SetString("Name", "two words"));
        EXPECT_TRUE(option.SetBool("Full", true));
        ASSERT_TRUE(option.UseSection("Empty"));
        ASSERT_TRUE(option.UseSection("Audio"));
        // The largest 32-bit value is saved in signed form, as "-1", and the reread below has to
        // turn it back into 4294967295.
        EXPECT_TRUE(option.Set("Volume", uint32_t(4294967295u)));
        ASSERT_TRUE(option.UseSection(""));
        EXPECT_TRUE(option.SetString("Top", "1"));
        // An empty key is refused by the return value, and the expected file below has no trace of
        // it.
        EXPECT_FALSE(option.SetString("", "refused"));
    }
    // Sections come out sorted by name, not in the order of the UseSection calls, and the unnamed
    // one comes first without a header. Keys are sorted too. A section with entries ends with a
    // blank line, while the empty one has only its header. Floats keep a trailing f, and a whole
    // number still gets its dot, as in 2.f.
    EXPECT_EQ(dir.ReadFile("out.cfg"),
              "Top = 1\r\n\r\n"
              "[Audio]\r\nVolume = \"-1\"\r\n\r\n"
              "[Empty]\r\n"
              "[Video]\r\nFull = true\r\nGamma = 0.25f\r\nName = \"two words\"\r\nOffset = \"-3\"\r\nScale = 2.f\r\n\r\n");

    // A second object reads the file from disk, so these values cannot come from the memory of the
    // first one.
    SYS_Option reread;
    ASSERT_TRUE(reread.Load(path));
    ASSERT_TRUE(reread.SetSection("Video"));
    EXPECT_FLOAT_EQ(reread.Get("Scale", 0.f), 2.f);
    EXPECT_FLOAT_EQ(reread.Get("Gamma", 0.f), 0.25f);
    EXPECT_EQ(reread.Get("Offset", int32_t(0)), -3);
    ASSERT_TRUE(reread.SetSection("Audio"));
    EXPECT_EQ(reread.Get("Volume", uint32_t(0)), 4294967295u);
}

TEST_F(OptionTest, IntegerReadsAndBooleans)
{
    // Bad starts with digits but is not a number, which is where the integer reads below part
    // ways.
    dir.WriteFile("t.cfg", "[S]\nBad = 12x\nOne = 1\nUpper = TRUE\nMixed = True\nYes = yes\nZero = 0\n");
    SYS_Option option;
    ASSERT_TRUE(option.Load(dir.Join("t.cfg")));
    ASSERT_TRUE(option.SetSection("S"));
    {
        TST::LogCapture capture;
        // The int32_t read takes the whole text or nothing: 12x gives the default 7 and an error
        // that names file, section and key.
        EXPECT_EQ(option.Get("Bad", int32_t(7)), 7);
        EXPECT_TRUE(capture.Contains("In config file " + dir.Join("t.cfg") + ", section 'S', key 'Bad' should be an integer, found '12x'",
                                     "ERROR", "Quarrow.SYS"))
            << capture.Dump();
    }
    // The int16_t read and the read without a default accept the leading digits of the same text,
    // so both give 12.
    EXPECT_EQ(option.Get("Bad", int16_t(7)), 12);
    EXPECT_EQ(option.Get("Bad"), 12u);
    EXPECT_EQ(option.Get("Missing"), 0u);
    EXPECT_EQ(option.Get("Missing", uint16_t(9)), 9);

    const std::pair<const char*, bool> booleans[] = {{"One", true},  {"Upper", true}, {"Mixed", true},
                                                     {"Yes", false}, {"Zero", false}};
    for (const auto& row : booleans) {
        SCOPED_TRACE(row.first);
        // The default is the opposite of the expected answer, so a read that fell back to it would
        // fail. It also shows that an unknown word such as yes counts as false even when the
        // default is true.
        EXPECT_EQ(option.GetBool(row.first, !row.second), row.second);
    }
    EXPECT_TRUE(option.GetBool("Missing", true));
}

// Ids, counts and durations written by hand have no saved signed form: a
// negative one is refused with its key named, never read wrapped.
TEST_F(OptionTest, HandWrittenUnsignedValuesRefuseNegativeText)
{
    dir.WriteFile("t.cfg", "[S]\nAvatarId = \"-5\"\nLow = -2147483648\nSpaced =  -1\nId = 42\nLargest = 4294967295\n"
                           "Over = 4294967296\nPort = 70000\nShort = -1\n");
    SYS_Option option;
    ASSERT_TRUE(option.Load(dir.Join("t.cfg")));
    ASSERT_TRUE(option.SetSection("S"));
    const std::pair<const char*, const char*> refused[] = {{"AvatarId", "-5"}, {"Low", "-2147483648"}, {"Spaced", "-1"}};
    for (const auto& [key, text] : refused) {
        // A new capture for each key ties the expected message to this one read.
        TST::LogCapture capture;
        // The text is refused as a whole and the default 7 comes back. A wrapped read of -5 would
        // have given 4294967291.
        EXPECT_EQ(SYS::GetNonNegative(option, key, 7), 7u) << key;
        EXPECT_TRUE(capture.Contains(std::string("In config section 'S', key '") + key +
                                         "' is out of range for its type (it cannot be negative), found '" + text + "'",
                                     "ERROR", "Quarrow.SYS"))
            << capture.Dump();
    }
    EXPECT_EQ(SYS::GetNonNegative(option, "Id", 7), 42u);
    EXPECT_EQ(SYS::GetNonNegative(option, "Largest", 7), 4294967295u);
    // 4294967296 is one more than 32 bits can hold, so it yields the default instead of wrapping
    // to 0.
    EXPECT_EQ(SYS::GetNonNegative(option, "Over", 7), 7u);
    EXPECT_EQ(SYS::GetNonNegative(option, "Missing", 7), 7u);
    // The values the program saves itself keep their signed form, and the
    // 16-bit ones their range.
    EXPECT_EQ(option.Get("AvatarId", uint32_t(0)), 4294967291u);
    // 70000 is above 65535 and -1 is below 0. Both give the default 9, not the low 16 bits of the
    // number.
    EXPECT_EQ(option.Get("Port", uint16_t(9)), 9);
    EXPECT_EQ(option.Get("Short", uint16_t(9)), 9);
}

TEST_F(OptionTest, ArraysRoundTrip)
{
    const std::string path = dir.Join("a.cfg");
    const int16_t shorts[3] = {-1, 2, 300};
    const float floats[2] = {1.5f, 2.f};
    const std::array<uint8_t, 4> colour = {1, 2, 3, 255};
    std::array<uint8_t, 16> digest{};
    // Multiples of 17 have two equal hex digits, 00, 11, 22 up to ff, and the last one, 15 * 17 =
    // 255, just fits in a byte.
    for (int i = 0; i < 16; ++i)
        digest[i] = static_cast<uint8_t>(i * 17);
    {
        SYS_Option option;
        ASSERT_TRUE(option.LoadReadWrite(path));
        EXPECT_TRUE(option.Set("Shorts", shorts, 3));
        EXPECT_TRUE(option.Set("Floats", floats, 2));
        EXPECT_TRUE(option.Set("Colour", colour));
        EXPECT_TRUE(option.Set("Digest", digest));
    }
    const std::string text = dir.ReadFile("a.cfg");
    // Each element is followed by a blank, including the last, and the blanks put the value in
    // quotes. The four-byte array is padded to at least two places per number, while the
    // sixteen-byte array is written as pairs of hex digits.
    EXPECT_NE(text.find("Floats = \"1.5f 2.f \""), std::string::npos) << text;
    EXPECT_NE(text.find("Colour = \" 1  2  3  255 \""), std::string::npos) << text;
    EXPECT_NE(text.find("Digest = \"00 11 22 33 44"), std::string::npos) << text;

    SYS_Option option;
    ASSERT_TRUE(option.Load(path));
    int16_t readShorts[3] = {};
    EXPECT_TRUE(option.Get("Shorts", readShorts, 3, shorts));
    // Comparing bytes is enough here, because an array of int16_t has no padding between its
    // elements.
    EXPECT_EQ(std::memcmp(readShorts, shorts, sizeof shorts), 0);
    float readFloats[2] = {};
    // No defaults are given, which works here because both elements are present. The cast gives
    // the null pointer its element type.
    EXPECT_TRUE(option.Get("Floats", readFloats, 2, static_cast<const float*>(nullptr)));
    EXPECT_FLOAT_EQ(readFloats[0], 1.5f);
    EXPECT_FLOAT_EQ(readFloats[1], 2.f);
    EXPECT_EQ(option.Get("Colour", std::array<uint8_t, 4>{}), colour);
    EXPECT_EQ(option.Get("Digest", std::array<uint8_t, 16>{}), digest);

    // One element too many: the defaults are used.
    const int16_t defaults[4] = {9, 9, 9, 9};
    int16_t four[4] = {};
    // The file has three elements and four are asked for. The read returns false and fills the
    // array from the defaults, so even the fourth element is 9.
    EXPECT_FALSE(option.Get("Shorts", four, 4, defaults));
    EXPECT_EQ(four[3], 9);
}

TEST_F(OptionTest, SectionsAndAccessModes)
{
    dir.WriteFile("m.cfg", "[General]\nTitle = Brisk\n");
    SYS_Option readOnly;
    ASSERT_TRUE(readOnly.Load(dir.Join("m.cfg")));
    // A read-only option can select sections that exist but cannot create one.
    EXPECT_FALSE(readOnly.UseSection("Created"));
    EXPECT_FALSE(readOnly.SetSection("Other", 2));
    EXPECT_TRUE(readOnly.SetSection("General"));
    EXPECT_EQ(readOnly.GetSectionName(), "General");
    EXPECT_STREQ(readOnly.GetString("Title", "x"), "Brisk");
    const std::string longDefault(3000, 'd');
    // The default is subject to the same limit as a stored value: 3000 characters come back as
    // 2047.
    EXPECT_EQ(readOnly.GetString("Missing", longDefault).size(), 2047u);
    std::set<std::string> sections;
    readOnly.ListSections(sections);
    // The unnamed section is listed although the file has no entry outside [General]. The two
    // failed selections above have left no section behind.
    EXPECT_EQ(sections, (std::set<std::string>{"", "General"}));

    SYS_Option readWrite;
    ASSERT_TRUE(readWrite.LoadReadWrite(dir.Join("m.cfg")));
    // The number is appended to the name, giving Player2, and the section is created because this
    // option may write.
    EXPECT_TRUE(readWrite.UseSection("Player", 2));
    EXPECT_EQ(readWrite.GetSectionName(), "Player2");

    // Nothing has been loaded into this one. Selecting, writing and overlaying return false, even
    // though m.cfg exists, and reading gives the default.
    SYS_Option none;
    EXPECT_FALSE(none.SetSection("General"));
    EXPECT_STREQ(none.GetString("Title", "fallback"), "fallback");
    EXPECT_FALSE(none.Set("k", int32_t(1)));
    EXPECT_FALSE(none.Override(dir.Join("m.cfg")));
}

TEST_F(OptionTest, MissingAndNewFiles)
{
    TST::LogCapture capture;
    SYS_Option option;
    EXPECT_FALSE(option.Load(dir.Join("missing.cfg")));
    // A missing file is reported by the return value alone, without the error that an unreadable
    // file gets.
    EXPECT_FALSE(capture.Contains("SYS_Option: File " + dir.Join("missing.cfg") + " could not be read"));
    // For reading and writing, a missing file is no failure: the option starts out empty.
    EXPECT_TRUE(option.LoadReadWrite(dir.Join("missing.cfg")));
    EXPECT_FALSE(option.HasKey("x"));

    dir.WriteFile("old.cfg", "a = 1\n");
    ASSERT_TRUE(option.LoadWritable(dir.Join("old.cfg")));
    // LoadWritable empties an existing file at once, while the option is still open, and does not
    // take over the old keys. LoadReadWrite is the call that keeps them.
    EXPECT_EQ(dir.ReadFile("old.cfg"), "");
    EXPECT_FALSE(option.HasKey("a"));
}

TEST_F(OptionTest, RefusedFileIsLoggedAndNeverWrittenBack)
{
    // The opening quote has no partner, so the parser refuses the whole text, including the
    // well-formed Width line.
    const std::string bad = "[General]\nTitle = \"unterminated\nWidth = 800\n";
    const std::string badPath = dir.WriteFile("bad.cfg", bad);
    {
        TST::LogCapture capture;
        SYS_Option option;
        EXPECT_FALSE(option.LoadReadWrite(badPath));
        EXPECT_TRUE(capture.Contains("SYS_Option: File " + badPath + " could not be read", "ERROR", "Quarrow.SYS"));
        // After the refusal the option takes no changes, so its destructor has nothing to put in
        // place of the user's text.
        EXPECT_FALSE(option.SetString("Title", "x"));
        EXPECT_FALSE(option.Load(badPath));
    }
    // Byte for byte the same, including the bare \n line ends. A save would have turned them into
    // \r\n.
    EXPECT_EQ(dir.ReadFile("bad.cfg"), bad);

    // A path that exists but cannot be read as a file is refused too, rather
    // than taken as an empty configuration.
    dir.MakeDir("folder.cfg");
    SYS_Option folder;
    EXPECT_FALSE(folder.LoadReadWrite(dir.Join("folder.cfg")));
}

TEST_F(OptionTest, DeletedKeyIsSaved)
{
    const std::string path = dir.WriteFile("d.cfg", "[S]\na = 1\nb = 2\n");
    {
        SYS_Option option;
        ASSERT_TRUE(option.LoadReadWrite(path));
        ASSERT_TRUE(option.SetSection("S"));
        // Removes the key in memory only; the file follows when option is destroyed at the end of
        // the block.
        option.DeleteKey("a");
        std::set<std::string> keys;
        option.ListKeys(keys);
        EXPECT_EQ(keys, std::set<std::string>{"b"});
    }
    // The whole file is written anew, so the remaining line gets \r\n and the section gets its
    // closing blank line.
    EXPECT_EQ(dir.ReadFile("d.cfg"), "[S]\r\nb = 2\r\n\r\n");
}

TEST_F(OptionTest, FailedSaveIsReported)
{
    // Declared outside the block so that it outlives option and also catches what is logged during
    // its destruction.
    TST::LogCapture capture;
    {
        SYS_Option option;
        // The directories do not exist, yet loading succeeds, since a missing file counts as an
        // empty one. The failure shows up at Save().
        ASSERT_TRUE(option.LoadReadWrite(dir.Join("no/such/dir/x.cfg")));
        EXPECT_TRUE(option.SetString("k", "v"));
        EXPECT_FALSE(option.Save());
    }
    EXPECT_TRUE(capture.Contains(">>> Brisk_ERROR: SYS_FileOptionHandle_Destruct() - Can't save file, so don't destruct SYS_Option.\n",
                                 "DEBUG", "Quarrow.SYS"));
}

TEST_F(OptionTest, IncludedFilesFillInMissingKeys)
{
    // The key names under [Include] are free; their values are the paths. Each path is relative to
    // the file that names it, so deep.cfg is looked up in sub.
    dir.WriteFile("main.cfg", "[Include]\nExtra = sub/more.cfg\n[General]\nTitle = Main\n");
    dir.WriteFile("sub/more.cfg", "[Include]\nDeeper = deep.cfg\n[General]\nTitle = More\nWidth = 800\n[Server]\nPort = 1\n");
    dir.WriteFile("sub/deep.cfg", "[Server]\nName = deep\nPort = 2\n");
    SYS_Option option;
    ASSERT_TRUE(option.Load(dir.Join("main.cfg")));
    ASSERT_TRUE(option.SetSection("General"));
    // The including file wins over the included one: Title stays Main, and only the absent Width
    // is taken from more.cfg.
    EXPECT_STREQ(option.GetString("Title", ""), "Main");
    EXPECT_EQ(option.Get("Width", int32_t(0)), 800);
    ASSERT_TRUE(option.SetSection("Server"));
    // The same rule one level down: Port is 1 from more.cfg, not 2 from deep.cfg, while Name
    // exists only in deep.cfg.
    EXPECT_EQ(option.Get("Port", int32_t(0)), 1);
    EXPECT_STREQ(option.GetString("Name", ""), "deep");
    std::set<std::string> sections;
    option.ListSections(sections);
    EXPECT_EQ(sections, (std::set<std::string>{"", "General", "Include", "Server"}));
}

TEST_F(OptionTest, IncludeLoopIsCut)
{
    // One loop is direct, with a.cfg naming itself under another spelling, and one goes through
    // b.cfg. Recognising ./a.cfg takes more than comparing the written paths.
    dir.WriteFile("a.cfg", "[Include]\nSelf = ./a.cfg\nOther = b.cfg\n[S]\nk = a\n");
    dir.WriteFile("b.cfg", "[Include]\nBack = a.cfg\n[S]\nk = b\nonly = b\n");
    TST::LogCapture capture;
    SYS_Option option;
    ASSERT_TRUE(option.Load(dir.Join("a.cfg")));
    ASSERT_TRUE(option.SetSection("S"));
    EXPECT_STREQ(option.GetString("k", ""), "a");
    // Cutting the loop drops only the repeated file. The entries of b.cfg still arrive, and k
    // keeps the value of a.cfg.
    EXPECT_STREQ(option.GetString("only", ""), "b");
    EXPECT_GE(capture.Count("SYS_Option: File " + dir.Join("a.cfg") + " includes " + dir.Join("./a.cfg") + " again, include ignored"), 1)
        << capture.Dump();
}

TEST_F(OptionTest, OverlayWinsWithAndWithoutInclude)
{
    // In the first variant Port stands in the main file, in the second it arrives through an
    // include. The overlay has to beat both.
    dir.WriteFile("plain.cfg", "[Server]\nName = game\nPort = 1\n");
    dir.WriteFile("withinc.cfg", "[Include]\nX = inc.cfg\n[Server]\nName = game\n");
    dir.WriteFile("inc.cfg", "[Server]\nPort = 1\n");
    dir.WriteFile("launcher.cfg", "[Server]\nName = \"chosen.example\"\nPort = 2\n");
    for (const char* main : {"plain.cfg", "withinc.cfg"}) {
        SCOPED_TRACE(main);
        SYS_Option option;
        ASSERT_TRUE(option.Load(dir.Join(main)));
        // Applied before SetSection, because a section that is already selected would go on giving
        // its old values.
        EXPECT_TRUE(option.Override(dir.Join("launcher.cfg")));
        ASSERT_TRUE(option.SetSection("Server"));
        EXPECT_STREQ(option.GetString("Name", ""), "chosen.example");
        EXPECT_EQ(option.Get("Port", int32_t(0)), 2);
        // A failed overlay returns false and leaves the earlier one in force.
        EXPECT_FALSE(option.Override(dir.Join("missing.cfg")));
        EXPECT_STREQ(option.GetString("Name", ""), "chosen.example");
    }
}

TEST_F(OptionTest, OverlayAppliesFromTheNextSectionSelection)
{
    dir.WriteFile("plain.cfg", "[Server]\nName = game\n");
    dir.WriteFile("over.cfg", "[Server]\nName = over\n");
    SYS_Option option;
    ASSERT_TRUE(option.Load(dir.Join("plain.cfg")));
    ASSERT_TRUE(option.SetSection("Server"));
    ASSERT_TRUE(option.Override(dir.Join("over.cfg")));
    // The section was selected before the overlay came, so it still answers from the main file.
    // Callers have to select the section again after Override() to see the new values.
    EXPECT_STREQ(option.GetString("Name", ""), "game");
    ASSERT_TRUE(option.SetSection("Server"));
    EXPECT_STREQ(option.GetString("Name", ""), "over");
}

TEST(ShippedConfigurationTest, SampleFilesParse)
{
    // The macro has to expand to a string literal, as it is joined to the next literal at compile
    // time. The path climbs from the test data directory to the sample files.
    const std::string deliverable = LUMEN_TEST_DATA_DIR "/../../../../../../deliverable/";
    SYS_Option brisk;
    ASSERT_TRUE(brisk.Load(deliverable + "brisk.cfg"));
    ASSERT_TRUE(brisk.SetSection("General"));
    // Here and below the defaults differ from the expected values, so a missing key fails the
    // test.
    EXPECT_STREQ(brisk.GetString("Title", ""), "Brisk");
    EXPECT_STREQ(brisk.GetString("ScreenShotExtension", ""), ".jpg");
    EXPECT_STREQ(brisk.GetString("CommandLine", "x"), "");
    ASSERT_TRUE(brisk.SetSection("Server"));
    EXPECT_STREQ(brisk.GetString("DownloadUrlFormat", ""), "http://%1%/dl-content/%2%");
    EXPECT_EQ(brisk.Get("Port", uint16_t(0)), 4000);
    EXPECT_FALSE(brisk.GetBool("EnableDynamicDownload", true));

    SYS_Option starter;
    ASSERT_TRUE(starter.Load(deliverable + "starter.cfg"));
    EXPECT_TRUE(starter.SetSection("General"));
    ASSERT_TRUE(starter.SetSection("Quillon"));
    EXPECT_STREQ(starter.GetString("DataDir", "x"), ".");
}
