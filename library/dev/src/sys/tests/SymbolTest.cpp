/*
 * Covers the string table behind SYS::Symbol, the symbols themselves and their way through option
 * files and Boost archives. StringIndexer gives each new text the next free index, with 0 for the
 * empty string, and a Symbol stands for an index in the one table of the process. Tests of exact
 * indices therefore create their own indexer. The symbol tests share a table whose entries stay,
 * so they mostly use names with the prefix "SymbolTest." and compare symbols, not numbers.
 */
#include "library/dev/src/sys/Symbol.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/utility.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/SymbolSerialization.h"
#include "library/dev/src/testsupport/TempDir.h"

TEST(SymbolTest, FreshIndexerHoldsOnlyTheEmptyStringAtZero)
{
    SYS::StringIndexer indexer;
    EXPECT_EQ(indexer.GetCount(), 1u);
    EXPECT_EQ(indexer.GetString(0), "");
    EXPECT_EQ(indexer.GetIndex(""), 0u);
    // A null pointer counts as the empty string. The cast selects the overload for C strings.
    EXPECT_EQ(indexer.GetIndex(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(indexer.GetCount(), 1u);
}

TEST(SymbolTest, IndicesFollowFirstInterningAndAreCaseSensitive)
{
    SYS::StringIndexer indexer;
    EXPECT_EQ(indexer.GetIndex("Texture"), 1u);
    EXPECT_EQ(indexer.GetIndex("TEXTURE"), 2u);
    EXPECT_EQ(indexer.GetIndex(std::string("Texture")), 1u);
    EXPECT_EQ(indexer.GetString(2), "TEXTURE");
    // The argument points into the table's own storage; the lookup must find that entry and not
    // add a second one.
    EXPECT_EQ(indexer.GetIndex(indexer.GetString(2).c_str()), 2u);
    EXPECT_EQ(indexer.GetCount(), 3u);
}

TEST(SymbolTest, ContainsNeverAddsAndUnknownIndexGivesEmptyString)
{
    SYS::StringIndexer indexer;
    EXPECT_FALSE(indexer.Contains("absent"));
    EXPECT_FALSE(indexer.Contains(std::string("absent")));
    EXPECT_EQ(indexer.GetCount(), 1u);
    indexer.GetIndex("present");
    EXPECT_TRUE(indexer.Contains("present"));
    EXPECT_EQ(indexer.GetString(1), "present");
    // Index 2 is the next free one and the last line tries the largest possible: both give the
    // empty string and no failure.
    EXPECT_EQ(indexer.GetString(2), "");
    EXPECT_EQ(indexer.GetString(0xFFFFFFFFu), "");
}

TEST(SymbolTest, TextWithEmbeddedZeroIsItsOwnEntry)
{
    SYS::StringIndexer indexer;
    // The length is given because the constructor would otherwise stop at the zero. If the table
    // did the same, this text would share the index of "a".
    const std::string withZero("a\0b", 3);
    const std::uint32_t index = indexer.GetIndex(withZero);
    EXPECT_NE(index, indexer.GetIndex("a"));
    EXPECT_EQ(indexer.GetString(index), withZero);
}

// The lookup table points into the stored copies: they must not move while
// the table grows by many blocks.
TEST(SymbolTest, StoredStringsNeverMoveAsTheTableGrows)
{
    SYS::StringIndexer indexer;
    const std::uint32_t shortIndex = indexer.GetIndex("s");
    const std::uint32_t longIndex = indexer.GetIndex(std::string(100, 'L'));
    // A short text usually lies inside the string object itself, so the object's address is
    // checked. The long one has a separate buffer, so its data pointer is checked as well.
    const std::string* shortText = &indexer.GetString(shortIndex);
    const char* longData = indexer.GetString(longIndex).data();
    for (int i = 0; i < 100000; ++i)
        indexer.GetIndex("name" + std::to_string(i));
    EXPECT_EQ(&indexer.GetString(shortIndex), shortText);
    EXPECT_EQ(indexer.GetString(longIndex).data(), longData);
    EXPECT_EQ(indexer.GetIndex("s"), shortIndex);
    // The empty string has 0, "s" 1 and the long text 2, so name0 gets 3 and name99999 gets
    // 100002.
    EXPECT_EQ(indexer.GetIndex("name99999"), 100002u);
}

TEST(SymbolTest, ThreadsInterningTheSameTextsAgreeOnTheirIndices)
{
    SYS::StringIndexer indexer;
    const int threadCount = 8;
    const int textCount = 2000;
    // The rows have their full size before the threads start and each thread writes to its own, so
    // the test needs no lock.
    std::vector<std::vector<std::uint32_t>> seen(threadCount, std::vector<std::uint32_t>(textCount));
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Half the threads walk backwards so that new texts race from both ends.
            for (int k = 0; k < textCount; ++k) {
                // At k = 0 an even thread asks for shared0 and an odd one for shared1999.
                const int i = t % 2 ? textCount - 1 - k : k;
                seen[t][i] = indexer.GetIndex("shared" + std::to_string(i));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The 2000 texts and the empty string make 2001. A text entered twice by racing threads would
    // raise the count.
    EXPECT_EQ(indexer.GetCount(), std::uint32_t(textCount + 1));
    for (int t = 1; t < threadCount; ++t)
        EXPECT_EQ(seen[t], seen[0]);
    for (int i = 0; i < textCount; ++i)
        EXPECT_EQ(indexer.GetString(seen[0][i]), "shared" + std::to_string(i));
}

TEST(SymbolTest, SymbolsRoundTripThroughTheirText)
{
    const SYS::Symbol empty = SYS::Symbol::FromCString("");
    EXPECT_EQ(empty.GetIndex(), 0u);
    EXPECT_EQ(SYS::Symbol(), empty);

    const SYS::Symbol walk = SYS::Symbol::FromCString("SymbolTest.Walk");
    EXPECT_NE(walk, empty);
    EXPECT_EQ(walk.ToString(), "SymbolTest.Walk");
    EXPECT_STREQ(walk.ToCString(), "SymbolTest.Walk");
    EXPECT_EQ(SYS::Symbol::FromString(walk.ToString()), walk);
    // A symbol made from a bare index equals the one made from the text, as the index is what
    // identifies it.
    EXPECT_EQ(SYS::Symbol(walk.GetIndex()), walk);
    EXPECT_NE(SYS::Symbol::FromString("symboltest.walk"), walk);
}

TEST(SymbolTest, ComparingWithTextInternsIt)
{
    const SYS::Symbol run = SYS::Symbol::FromCString("SymbolTest.Run");
    EXPECT_TRUE(run == "SymbolTest.Run");
    EXPECT_TRUE(run == std::string("SymbolTest.Run"));
    // The comparison needs a symbol for the text, so even a text that does not match enters the
    // table and stays there.
    EXPECT_TRUE(run != "SymbolTest.Jump");
    EXPECT_TRUE(SYS::SymbolManager::Get().Contains("SymbolTest.Jump"));
}

TEST(SymbolTest, SymbolsOrderByInterningNotByText)
{
    // Zulu has to be interned before Alpha, because the lower index sorts first. Another use of
    // either name earlier in the process could turn the order round.
    const SYS::Symbol zulu = SYS::Symbol::FromCString("SymbolTest.Zulu");
    const SYS::Symbol alpha = SYS::Symbol::FromCString("SymbolTest.Alpha");
    std::map<SYS::Symbol, int> byName{{alpha, 2}, {zulu, 1}};
    EXPECT_EQ(byName.begin()->first, zulu);
}

TEST(SymbolTest, RootIsTheSymbolOfROOT)
{
    EXPECT_TRUE(SYS::Symbol::FromCString("ROOT").IsRoot());
    EXPECT_FALSE(SYS::Symbol::FromCString("Root").IsRoot());
    EXPECT_FALSE(SYS::Symbol().IsRoot());
}

TEST(SymbolTest, ManagerIsOneReferenceCountedInstance)
{
    SYS::SymbolManager& manager = SYS::SymbolManager::Get();
    // Other code may hold references, so the test compares with this count. Get leaves it alone,
    // while GetInstance adds a reference that ReleaseInstance must give back.
    const std::int32_t count = manager.GetReferenceCount();
    EXPECT_EQ(&SYS::SymbolManager::Get(), &manager);
    EXPECT_EQ(manager.GetReferenceCount(), count);
    EXPECT_EQ(SYS::SymbolManager::GetInstance(), &manager);
    EXPECT_EQ(manager.GetReferenceCount(), count + 1);
    SYS::SymbolManager::ReleaseInstance();
    EXPECT_EQ(manager.GetReferenceCount(), count);
}

TEST(SymbolTest, SymbolOptionsAreReadAndWrittenAsText)
{
    // Declared before the option, so the directory outlives the object that works on a file in it.
    TST::TempDir dir;
    SYS_Option option;
    ASSERT_TRUE(option.LoadWritable(dir.Join("symbols.cfg")));
    ASSERT_TRUE(option.UseSection("Game"));
    const SYS::Symbol fallback = SYS::Symbol::FromCString("SymbolTest.Default");
    // The key does not exist yet, so the fallback comes back.
    EXPECT_EQ(SYS::GetSymbolOption(option, "State", fallback), fallback);
    EXPECT_TRUE(SYS::SetSymbolOption(option, "State", SYS::Symbol::FromCString("SymbolTest.Menu")));
    EXPECT_STREQ(option.GetString("State", ""), "SymbolTest.Menu");
    EXPECT_EQ(SYS::GetSymbolOption(option, "State", fallback), SYS::Symbol::FromCString("SymbolTest.Menu"));
    // An empty key is refused and reported by the return value.
    EXPECT_FALSE(SYS::SetSymbolOption(option, "", fallback));
}

TEST(SymbolTest, IndexerArchiveKeepsIndexOrderAndLaterDuplicatesWin)
{
    std::ostringstream xml;
    {
        SYS::StringIndexer indexer;
        indexer.GetIndex("tag");
        indexer.GetIndex("name");
        // The archive writes its closing tag when it is destroyed, so the text is complete only
        // after this block.
        boost::archive::xml_oarchive archive(xml);
        // Boost checks at compile time that tracked objects are saved as const, hence the cast.
        archive << boost::serialization::make_nvp("table", static_cast<const SYS::StringIndexer&>(indexer));
    }
    EXPECT_NE(xml.str().find("<strings "), std::string::npos) << xml.str();
    // The empty string at index 0 is written too, so the position of an item is its index.
    EXPECT_NE(xml.str().find("<item></item>\n\t\t<item>tag</item>\n\t\t<item>name</item>"), std::string::npos)
        << xml.str();

    std::istringstream input(xml.str());
    SYS::StringIndexer loaded;
    boost::archive::xml_iarchive archive(input);
    archive >> boost::serialization::make_nvp("table", loaded);
    EXPECT_EQ(loaded.GetStrings(), (std::vector<std::string>{"", "tag", "name"}));
    EXPECT_EQ(loaded.GetIndex("name"), 2u);

    // "a" stands at 1 and 3. Looking up the text gives 3, index 1 still gives its text, and the
    // new "c" goes behind all four entries to 4.
    loaded.AssignStrings({"", "a", "b", "a"});
    EXPECT_EQ(loaded.GetIndex("a"), 3u);
    EXPECT_EQ(loaded.GetString(1), "a");
    EXPECT_EQ(loaded.GetIndex("c"), 4u);
}

TEST(SymbolTest, SymbolIsArchivedExactlyAsItsText)
{
    const SYS::Symbol symbol = SYS::Symbol::FromCString("SymbolTest.Key & <more>");
    std::ostringstream xml;
    {
        // Without the header the output holds little more than the element, and the characters &
        // and < must appear escaped in it.
        boost::archive::xml_oarchive archive(xml, boost::archive::no_header);
        archive << boost::serialization::make_nvp("Key", symbol);
    }
    EXPECT_NE(xml.str().find("<Key>SymbolTest.Key &amp; &lt;more&gt;</Key>"), std::string::npos) << xml.str();

    // In a binary archive a symbol and a string are the same bytes.
    std::ostringstream asSymbol;
    std::ostringstream asString;
    {
        boost::archive::binary_oarchive archive(asSymbol, boost::archive::no_header);
        archive << symbol;
    }
    {
        boost::archive::binary_oarchive archive(asString, boost::archive::no_header);
        archive << symbol.ToString();
    }
    // A stored field can therefore be read as either type.
    EXPECT_EQ(asSymbol.str(), asString.str());
}

TEST(SymbolTest, ArchivedSymbolsAreInternedWhenRead)
{
    std::vector<std::pair<SYS::Symbol, int>> tracks{{SYS::Symbol::FromCString("SymbolTest.Arm"), 1},
                                                    {SYS::Symbol::FromCString("SymbolTest.Leg"), 2}};
    std::ostringstream xml;
    {
        boost::archive::xml_oarchive archive(xml);
        archive << boost::serialization::make_nvp("tracks", tracks);
    }
    // A symbol never seen by this process before is interned on the way in:
    // symbols stay for good, so each run of the test reads a new one.
    static int runs = 0;
    const std::string toe = "SymbolTest.Toe" + std::to_string(++runs);
    std::string text = xml.str();
    const std::string::size_type at = text.find("SymbolTest.Leg");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "SymbolTest.Leg"; the new name may be longer, as XML stores no length
    // for it.
    text.replace(at, 14, toe);
    // Contains does not add the text, so this check leaves the name unknown until the archive is
    // read.
    EXPECT_FALSE(SYS::SymbolManager::Get().Contains(toe.c_str()));

    std::istringstream input(text);
    std::vector<std::pair<SYS::Symbol, int>> loaded;
    boost::archive::xml_iarchive archive(input);
    archive >> boost::serialization::make_nvp("tracks", loaded);
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].first, tracks[0].first);
    EXPECT_EQ(loaded[1].first, SYS::Symbol::FromCString(toe.c_str()));
    EXPECT_EQ(loaded[1].second, 2);
}
