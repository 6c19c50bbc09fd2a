// Resource collection files: loading once per path, references, resource
// entries and the style sheet; style categories and their placeholders.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "library/dev/src/gui/FontHandler.h"
#include "library/dev/src/gui/ResourceFileHandler.h"
#include "library/dev/src/gui/Style.h"
#include "library/dev/src/gui/TextureProperties.h"
#include "library/dev/src/snd/SoundBufferProperties.h"
#include "library/dev/src/snd/SoundManager.h"
#include "library/dev/src/gui/tests/support/ScreenFixture.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/gui/Container.h"

namespace {

using GUI::implementation::AbstractStyle;
using GUI::implementation::ResourceFileHandler;
using GUI::implementation::StyleCategory;
using GUI::implementation::TypedStyleCategories;
using GUI::implementation::XMLResourceContainer;
using GUI::Testing::ScreenFixture;

// Ends in a slash, so file names can be appended directly. NormalizePath drops that slash, which
// matters where the two are compared.
const std::string kData = LUMEN_TEST_DATA_DIR "/res/";

class ResourceCollectionTest : public ScreenFixture
{
protected:
    // Follows the peeked pointer without a check, so call it only while the screen fixture is up.
    ResourceFileHandler& Handler() { return *ResourceFileHandler::PeekInstance(); }
    // Puts the XML declaration before the body and returns the path of the written file. The path
    // can go straight to Get, and a reference to the file can use its bare name.
    std::string Write(const std::string& name, const std::string& body)
    {
        return temp.WriteFile(name, "<?xml version=\"1.0\"?>\n" + body);
    }
};

// Backslashes become slashes, doubled slashes and "." parts vanish, and ".." removes the part
// before it. In "a/b/c/../../d" both b and c go. A ".." at the start has nothing to remove and is
// kept, since dropping it would name another folder.
TEST_F(ResourceCollectionTest, PathsAreNormalised)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"res/./a.qrc", "res/a.qrc"},   {"res\\sub\\..\\a.qrc", "res/a.qrc"}, {"/x//y/./z", "/x/y/z"},
        {"../a/b/../c", "../a/c"},      {"a/b/c/../../d", "a/d"},             {"", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(ResourceFileHandler::NormalizePath(row.first), row.second);
    }
}

// Containers are kept by normalised path. Two spellings of one path must give the same pointer, or
// the file would be loaded twice and its styles registered twice.
TEST_F(ResourceCollectionTest, OnePathGivesOneContainer)
{
    XMLResourceContainer* const first = Handler().Get(kData + "a.qrc");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Handler().Get(kData + "./a.qrc"), first);
    EXPECT_EQ(Handler().Get(kData + "sub/../a.qrc"), first);
    EXPECT_EQ(first->GetPath(), ResourceFileHandler::NormalizePath(kData + "a.qrc"));
}

TEST_F(ResourceCollectionTest, CollectionsReferencingEachOtherBothLoadAndTheSecondListsOnlyAPartnerWithStyles)
{
    TST::LogCapture capture;
    // Loading a also loads b and sub/c.qrc through its references. The Get calls that follow
    // therefore return containers that already exist, and the pointers can be compared with a's
    // list.
    XMLResourceContainer* const a = Handler().Get(kData + "a.qrc");
    XMLResourceContainer* const b = Handler().Get(kData + "b.qrc");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    XMLResourceContainer* const c = Handler().Get(kData + "sub/c.qrc");
    ASSERT_NE(c, nullptr);
    // The reference without "file" is reported and the next one is still read.
    EXPECT_EQ(a->GetReferences(), (std::vector<XMLResourceContainer*>{b, c}));
    // Read while a was still being read, before a had styles.
    EXPECT_TRUE(b->GetReferences().empty());
    EXPECT_EQ(capture.Count("included resource file: couldn't get file or path!!!", "ERROR"), 1);
    EXPECT_EQ(a->GetVersion().GetFileVersion(), "0.0");
    EXPECT_EQ(a->GetVersion().GetCodeVersion(), "1.0");
    EXPECT_EQ(b->GetVersion().GetFileVersion(), "2.3");

    // Own styles first, then the references; a name missing everywhere ends.
    EXPECT_NE(a->FindStyle("BStyle"), nullptr);
    // A style found through a reference is the very object of the other collection, not a copy.
    EXPECT_EQ(a->FindStyle("BStyle"), b->FindStyle("BStyle"));
    EXPECT_NE(a->FindStyle("CStyle"), nullptr);
    // Lookup goes along the references only. b lists none, so it sees neither c's styles nor a's
    // categories.
    EXPECT_EQ(b->FindStyle("CStyle"), nullptr);
    EXPECT_EQ(a->FindStyle("Missing"), nullptr);
    EXPECT_EQ(b->FindStyleCategory("ACategory"), nullptr);

    // A ring closes when the partner already has styles through an earlier
    // reference; lookups of a missing name still end.
    Write("s.qrc", R"(<RCC><styles><simpleStyles><style name="S" class="GUI::Frame"/></simpleStyles></styles></RCC>)");
    // y is written before x is loaded, because reading x opens y at once.
    Write("y.qrc", R"(<RCC><referenceQrc file="x.qrc" path=""/></RCC>)");
    // The order of the references matters. x reads s.qrc first and so has styles when y refers
    // back to it, and y lists x. Between a and b above, the same back reference was dropped
    // because a had no styles yet.
    XMLResourceContainer* const x =
        Handler().Get(Write("x.qrc", R"(<RCC><referenceQrc file="s.qrc" path=""/><referenceQrc file="y.qrc" path=""/></RCC>)"));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(x->GetReferences().size(), 2u);
    XMLResourceContainer* const y = x->GetReferences()[1];
    EXPECT_EQ(y->GetReferences(), (std::vector<XMLResourceContainer*>{x}));
    // y has no styles of its own. The lookup goes from y to x and on to s.qrc.
    EXPECT_NE(y->FindStyle("S"), nullptr);
    EXPECT_EQ(y->FindStyle("Missing"), nullptr);
    EXPECT_EQ(x->FindStyleCategory("Missing"), nullptr);
    // True means that no link is left open. The collections in this ring postponed none.
    EXPECT_TRUE(x->ResolveStyleReferences({x}, 0));

    // The first collection whose styles are read keeps a simple style name:
    // a reads its references before its own styles.
    EXPECT_EQ(Handler().FindStyleContainer("Shared"), b);
    EXPECT_EQ(Handler().FindStyleContainer("AStyle"), a);
    EXPECT_EQ(Handler().FindStyleContainer("BStyle"), b);

    // Empties the handler's containers and its register of simple style names together, so the
    // pointers taken above must not be used after this.
    Handler().ReleaseAll();
    EXPECT_EQ(Handler().GetLoadedCount(), 0u);
    EXPECT_EQ(Handler().GetSimpleStyleCount(), 0u);
    EXPECT_EQ(Handler().FindStyleContainer("Shared"), nullptr);
}

TEST_F(ResourceCollectionTest, ResourceEntriesAreReadOnlyWhenAQresourceComesFirst)
{
    GUI::FontHandler* const fonts = GUI::FontHandler::PeekInstance();
    ASSERT_NE(fonts, nullptr);
    // The tests on this collection show that its resource entries were passed over: no textures
    // are listed and its font name is unknown. Its styles through a reference are still found.
    XMLResourceContainer* const late = Handler().Get(kData + "late.qrc");
    ASSERT_NE(late, nullptr);
    EXPECT_FALSE(late->ListsResources());
    EXPECT_TRUE(late->GetTextureDefinitions().empty());
    // An empty string is the answer for a font name that has no file.
    EXPECT_EQ(fonts->FindFontFile("LateFont"), "");
    // It has styles only through its reference.
    EXPECT_TRUE(late->DefinesStyles());

    TST::LogCapture capture;
    XMLResourceContainer* const entries = Handler().Get(kData + "entries.qrc");
    ASSERT_NE(entries, nullptr);
    EXPECT_TRUE(entries->ListsResources());
    const auto& textures = entries->GetTextureDefinitions();
    // The two font files are texture definitions too.
    ASSERT_EQ(textures.size(), 4u);
    // The normalised folder has no trailing slash, so the expected paths below begin with one.
    const std::string folder = ResourceFileHandler::NormalizePath(kData);
    const GUI::TextureProperties& button = *textures.at("Button");
    EXPECT_EQ(button.GetFile(), folder + "/img/button.png");
    EXPECT_STREQ(button.GetKindName(), "SingleBlock");
    // Compared as one vector of left, top, right and bottom, so that a failure prints all four
    // values together.
    EXPECT_EQ(std::vector<float>({button.GetLeft(), button.GetTop(), button.GetRight(), button.GetBottom()}),
              std::vector<float>({1, 2, 31, 42}));
    EXPECT_EQ(textures.at("Panel")->GetFile(), folder + "/img/Panel.tga");
    // Names of texture definitions are matched with their case: "panel" finds nothing although
    // "Panel" is there.
    EXPECT_EQ(Handler().FindTextureProperties("panel"), nullptr);
    EXPECT_EQ(Handler().FindTextureProperties("Panel"), textures.at("Panel"));
    EXPECT_EQ(fonts->FindFontFile("Title"), folder + "/fonts/title.ttf");
    EXPECT_EQ(fonts->FindFontFile("Small"), folder + "/fonts/Small.png");
    // The font file "Small" is reachable under its name both as a font and as a texture
    // definition, and both give the same path.
    EXPECT_EQ(textures.at("Small")->GetFile(), folder + "/fonts/Small.png");
    // A font entry without text is skipped without a word.
    EXPECT_EQ(fonts->FindFontFile("Later"), "");
    EXPECT_FALSE(capture.Contains("Error while loading font element , lacks <lang> anchor, no font will be loaded"));
}

TEST_F(ResourceCollectionTest, BadCollectionsAreReportedAndNotKept)
{
    TST::LogCapture capture;
    // The open tags are not closed, so the file exists but cannot be parsed. The missing file
    // below gives the same first message line with another reason.
    const std::string broken = Write("broken.qrc", "<RCC><styles>");
    EXPECT_EQ(Handler().Get(broken), nullptr);
    EXPECT_EQ(capture.Count("The file does not exist or is corrupt : " + broken +
                                "\nError message : the document cannot be parsed",
                            "ERROR"),
              1);
    const std::string missing = temp.Path() + "/missing.qrc";
    EXPECT_EQ(Handler().Get(missing), nullptr);
    EXPECT_EQ(capture.Count("The file does not exist or is corrupt : " + missing +
                                "\nError message : the file cannot be opened",
                            "ERROR"),
              1);
    EXPECT_EQ(Handler().Get(""), nullptr);
    // Failed loads leave no entry behind, so a path is not remembered as loaded when its Get
    // returned null.
    EXPECT_EQ(Handler().GetLoadedCount(), 0u);
}

// Loads one sheet that mixes good entries with ones that must be refused or postponed, then checks
// both what was kept and what was logged for it. A bad entry does not stop the reading of those
// after it.
TEST_F(ResourceCollectionTest, StyleSheetMessages)
{
    TST::LogCapture capture;
    const std::string path = Write("sheet.qrc", R"(<RCC><styles>
      <simpleStyles>
        <style name="Plain" class="GUI::Frame"/>
        <style name="Plain" class="GUI::Widget"/>
        <style name="Dotted.Name" class="GUI::Frame"/>
        <style name="" class="GUI::Frame"/>
        <style name="Pattern" class="GUI::.*"/>
        <style name="NoClass"/>
        <style name="Unknown" class="No::Such"/>
      </simpleStyles>
      <styleCategories>
        <styleCategory name="Cat" class="GUI::Frame"><style name="Plain"/><style name="Later"/><category name="Other"/></styleCategory>
        <styleCategory name="Cat" class="GUI::Frame"><style name="Plain"/></styleCategory>
        <styleCategory name="Empty" class="GUI::Frame"/>
        <styleCategory name="Wide" class="GUI::Widget"><style name="Plain"/></styleCategory>
      </styleCategories>
      <containersChildrenStyles>
        <containerChildrenDefaultStyles containerCategoryName="Box" containerClass="GUI::Frame" iterate="TRUE">
          <category name="Cat" class="GUI::Frame"/><category name="Cat" class="GUI::Frame"/>
        </containerChildrenDefaultStyles>
      </containersChildrenStyles>
    </styles></RCC>)");
    XMLResourceContainer* const sheet = Handler().Get(path);
    ASSERT_NE(sheet, nullptr);
    const std::string file = sheet->GetPath();
    // The first "Plain" is kept. The second one, with class GUI::Widget, does not replace it.
    EXPECT_EQ(sheet->FindClassStyle("Plain")->className, "GUI::Frame");
    EXPECT_EQ(sheet->FindStyle("Plain")->GetClassName(), "GUI::Frame");
    // A style name with a dot is refused.
    EXPECT_EQ(sheet->FindStyle("Dotted.Name"), nullptr);
    EXPECT_EQ(sheet->FindStyle("Unknown"), nullptr);
    // A class that is not known still leaves a class style entry under the name, but no usable
    // style is made from it.
    EXPECT_NE(sheet->FindClassStyle("Unknown"), nullptr);
    // The names Later and Other are not defined in the sheet. That is no error yet, as another
    // collection may supply them, so the message is only a DEBUG line.
    EXPECT_EQ(capture.Count("style Later: link postponed; file: " + file, "DEBUG"), 1);
    EXPECT_EQ(capture.Count("style Other: link postponed; file: " + file, "DEBUG"), 1);
    EXPECT_EQ(capture.Count("The following category couldn't be stored: Cat", "ERROR"), 1);
    EXPECT_EQ(capture.Count("The following default category was not added to GUI::Frame: Cat[" + file + "]", "ERROR"),
              1);
    // A category's styles must be of its class or an ancestor's.
    EXPECT_EQ(capture.Count("Bad class hierarchy for style Plain[GUI::Frame] in style category [GUI::Widget]; file: " +
                                file,
                            "ERROR"),
              1);
    // Counts the messages that begin with the prefix. The rfind with position 0 looks at the start
    // of the text alone.
    int regexLines = 0;
    for (const auto& entry : capture.Entries())
        if (entry.message.rfind("GUIDBG; ", 0) == 0)
            ++regexLines;
    EXPECT_EQ(regexLines, 4);

    StyleCategory* const category = sheet->FindStyleCategory("Cat");
    ASSERT_NE(category, nullptr);
    // These are "Plain" and a placeholder for "Later". The refused second "Cat" added nothing to
    // the first.
    EXPECT_EQ(category->GetStyles().size(), 2u);
    EXPECT_EQ(category->GetSubCategories().size(), 1u);
    EXPECT_EQ(category->GetSubCategories()[0]->GetClassName(), "EmptyCategory");
    // A category element without members is not stored at all.
    EXPECT_EQ(sheet->FindStyleCategory("Empty"), nullptr);
    const TypedStyleCategories* const defaults = sheet->FindContainerChildrenCategories("Box");
    ASSERT_NE(defaults, nullptr);
    // The sheet says iterate="TRUE" and the flag is still false: the upper-case spelling does not
    // switch it on.
    EXPECT_FALSE(defaults->GetIterate());

    // Resolution finds the default category in the sheet itself.
    sheet->ResolveStyleReferences({sheet}, 0);
    EXPECT_EQ(defaults->FindDefaultCategory("GUI::Frame"), category);
    EXPECT_TRUE(defaults->GetPending().empty());
}

// The second argument of ResolveStyleReferences is the collection's own position in the list, and
// the entries before that position are searched. The same two collections are passed in both
// orders to show this.
TEST_F(ResourceCollectionTest, PostponedLinksResolveAgainstEarlierCollections)
{
    const std::string early = Write("early.qrc", R"(<RCC><styles>
      <simpleStyles><style name="Later" class="GUI::Frame"/></simpleStyles>
      <styleCategories><styleCategory name="Other" class="GUI::Frame"><style name="Later"/></styleCategory></styleCategories>
    </styles></RCC>)");
    const std::string main = Write("main.qrc", R"(<RCC><styles>
      <styleCategories><styleCategory name="Cat" class="GUI::Frame"><style name="Later"/><category name="Other"/><style name="Never"/></styleCategory></styleCategories>
    </styles></RCC>)");
    XMLResourceContainer* const first = Handler().Get(early);
    XMLResourceContainer* const second = Handler().Get(main);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    StyleCategory* const category = second->FindStyleCategory("Cat");
    ASSERT_NE(category, nullptr);
    // Only collections listed before it resolve its links.
    EXPECT_FALSE(second->ResolveStyleReferences({second, first}, 0));
    EXPECT_EQ(category->GetStyles()[0], GUI::implementation::EmptyStyle::GetPlaceholder());
    // With first now ahead at position 0, "Later" and "Other" are found. The result is still false
    // because "Never" is defined nowhere.
    EXPECT_FALSE(second->ResolveStyleReferences({first, second}, 1));
    // The found style takes the place of its placeholder at the same index, so the order of the
    // category's members stays as written in the file.
    EXPECT_EQ(category->GetStyles()[0], first->FindStyle("Later"));
    EXPECT_EQ(category->GetSubCategories()[0], first->FindStyleCategory("Other"));
    EXPECT_EQ(category->GetStyles()[1], GUI::implementation::EmptyStyle::GetPlaceholder());
    // Resolved links leave the postponed list, and the open one stays with its name.
    ASSERT_EQ(category->GetPostponedStyles().size(), 1u);
    EXPECT_EQ(category->GetPostponedStyles()[0].name, "Never");
}

// Takes the styles through the whole path, from two collection files and a window file to the
// colours of a finished widget.
TEST_F(ResourceCollectionTest, AWidgetsCategoryAppliesMembersResolvedFromEarlierIncludes)
{
    temp.WriteFile("Base.qrc", R"(<RCC><styles>
      <simpleStyles><style name="Green" class="GUI::Widget"><property name="color"><string>00ff00</string></property></style></simpleStyles>
      <styleCategories><styleCategory name="Greens" class="GUI::Frame"><style name="Green"/></styleCategory></styleCategories>
    </styles></RCC>)");
    temp.WriteFile("Screen.qrc", R"(<RCC><styles>
      <simpleStyles>
        <style name="Red" class="GUI::Widget"><property name="color"><string>ff0000</string></property></style>
        <style name="Hover" class="GUI::Widget"><property name="hoveredEnabledColor"><string>0000ff</string></property></style>
      </simpleStyles>
      <styleCategories>
        <styleCategory name="Look" class="GUI::Frame"><style name="Hover"/><category name="Greens"/></styleCategory>
        <styleCategory name="RedLook" class="GUI::Frame"><style name="Red"/><category name="Greens"/></styleCategory>
      </styleCategories>
    </styles></RCC>)");
    // Base.qrc must be included before Screen.qrc. The categories of Screen.qrc refer to "Greens",
    // and such links are looked up only in collections listed earlier.
    GUI::ParsedXML* const document = Load("Categories.ui", R"(<resources>
        <include location="Base.qrc"/><include location="Screen.qrc"/></resources>
      <widget class="GUI::Frame" name="look" styleCategory="Look"/>
      <widget class="GUI::Frame" name="red" styleCategory="RedLook"/>)");
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetStyleList().size(), 2u);
    struct Row
    {
        // The widget "look" gets green from the sub-category and blue as its hovered colour from
        // its own style. For "red" the green is applied first and then overwritten by the
        // category's own style. A text such as "00ff00" becomes 0xFF00FF00, with full alpha added.
        const char* name;
        uint32_t colour;
        uint32_t hovered;
    };
    // The postponed "Greens" is found in the collection included before;
    // a category's styles override its sub-categories.
    for (const Row& row : {Row{"look", 0xFF00FF00u, 0xFF0000FFu}, Row{"red", 0xFFFF0000u, 0u}}) {
        SCOPED_TRACE(row.name);
        GUI::Widget* const widget = document->PrivateLoadWidget(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->GetEnabledColor(), row.colour);
        // A hovered value of 0 in a row means that this colour is not checked.
        if (row.hovered) {
            EXPECT_EQ(widget->GetHoveredEnabledColor(), row.hovered);
        }
        // The loaded widget belongs to the caller, so each round deletes its own.
        delete widget;
    }
}

// Records the order in which styles are applied.
class RecordingStyle : public AbstractStyle
{
public:
    // Keeps a reference to the caller's list, so the list must outlive the style. Several styles
    // can share one list, and that is how the order between them is seen.
    RecordingStyle(const std::string& name, std::vector<std::string>& applied) : name(name), applied(applied) {}
    // Uses neither argument, which lets the tests apply a category with two null pointers.
    void Apply(GUI::ParsedXML*, GUI::AbstractResource*) override { applied.push_back(name); }
    const std::string& GetClassName() const override { return name; }
    void SetOption(const std::string&) override {}

private:
    std::string name;
    std::vector<std::string>& applied;
};

TEST(StyleCategoryTest, SubCategoriesApplyBeforeStylesEachInOrder)
{
    std::vector<std::string> applied;
    // These styles live on the stack, so the category must do no more than point to them.
    RecordingStyle a("A", applied), b("B", applied), s("S", applied), t("T", applied);
    StyleCategory category("GUI::Frame", "Cat");
    // Styles added first still come after the sub-categories.
    category.AddStyle(&s);
    category.AddCategory(&a);
    category.AddStyle(&t);
    category.AddCategory(&b);
    category.Apply(nullptr, nullptr);
    EXPECT_EQ(applied, (std::vector<std::string>{"A", "B", "S", "T"}));
}

// A postponed link takes its place in the list at once, filled by a placeholder. That fixes the
// order of application before the real style is known.
TEST(StyleCategoryTest, PostponedLinksHoldPlaceholdersAtTheirIndex)
{
    std::vector<std::string> applied;
    RecordingStyle found("Found", applied);
    StyleCategory category("GUI::Frame", "Cat");
    EXPECT_TRUE(category.AddPostponedStyle("first"));
    EXPECT_TRUE(category.AddPostponedStyle("second"));
    EXPECT_TRUE(category.AddPostponedCategory("sub"));
    ASSERT_EQ(category.GetPostponedStyles().size(), 2u);
    EXPECT_EQ(category.GetPostponedStyles()[0].name, "first");
    // The index says which slot to fill later. It counts places in the style list, where "second"
    // has 1.
    EXPECT_EQ(category.GetPostponedStyles()[0].index, 0u);
    EXPECT_EQ(category.GetPostponedStyles()[1].name, "second");
    EXPECT_EQ(category.GetPostponedStyles()[1].index, 1u);
    AbstractStyle* const placeholder = GUI::implementation::EmptyStyle::GetPlaceholder();
    // Both slots hold the same shared placeholder object, so an open slot can be recognised by
    // comparing pointers.
    EXPECT_EQ(category.GetStyles(), (std::vector<AbstractStyle*>{placeholder, placeholder}));
    EXPECT_EQ(category.GetSubCategories()[0]->GetClassName(), "EmptyCategory");
    EXPECT_EQ(placeholder->GetClassName(), "");

    // Replaces the one slot and leaves the other open, so links can be resolved in any order.
    category.SetStyle(1, &found);
    EXPECT_EQ(category.GetStyles(), (std::vector<AbstractStyle*>{placeholder, &found}));
    category.Apply(nullptr, nullptr);
    // Applying a placeholder does nothing and is no error, so a category with open links can still
    // be used.
    EXPECT_EQ(applied, (std::vector<std::string>{"Found"}));
}

// A default category is refused as a duplicate when name and class both repeat. Two names for one
// class are accepted, and then the one resolved last is found for that class.
TEST(StyleCategoryTest, DefaultCategoriesRefuseDuplicatesAndKeepTheLastResolved)
{
    StyleCategory first("GUI::Frame", "First");
    StyleCategory second("GUI::Frame", "Second");
    TypedStyleCategories defaults("Box", "GUI::Container", true);
    EXPECT_TRUE(defaults.AddDefaultCategory("First", "GUI::Frame"));
    EXPECT_FALSE(defaults.AddDefaultCategory("First", "GUI::Frame"));
    EXPECT_TRUE(defaults.AddDefaultCategory("Second", "GUI::Frame"));
    defaults.ResolveDefaultCategory("GUI::Frame", &first, "First");
    defaults.ResolveDefaultCategory("GUI::Frame", &second, "Second");
    std::string storedClass;
    // This form of the lookup also hands back the class under which the category is stored.
    EXPECT_EQ(defaults.FindDefaultCategory("GUI::Frame", storedClass), &second);
    EXPECT_EQ(storedClass, "GUI::Frame");
    EXPECT_TRUE(defaults.GetPending().empty());
    EXPECT_EQ(defaults.FindDefaultCategory("GUI::Label"), nullptr);
    defaults.Clear();
    EXPECT_EQ(defaults.FindDefaultCategory("GUI::Frame"), nullptr);
}

TEST(StyleCategoryTest, ACategoryReachingItselfStopsWithOneError)
{
    std::vector<std::string> applied;
    RecordingStyle style("S", applied);
    StyleCategory loop("GUI::Frame", "Loop");
    // The category is its own sub-category, the shortest possible cycle. Without a depth limit
    // Apply would call itself until the stack ran out.
    loop.AddCategory(&loop);
    loop.AddStyle(&style);
    TST::LogCapture capture;
    loop.Apply(nullptr, nullptr);
    int errors = 0;
    for (const auto& entry : capture.Entries())
        errors += entry.level == "ERROR";
    // Being cut off at the limit gives one error for the whole application, not one for each level
    // on the way back.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(capture.Count("Style category \"Loop\" nested more than 16 deep; cyclic category cut", "ERROR"), 1);
    // The next application is guarded afresh.
    loop.Apply(nullptr, nullptr);
    // The capture still holds the first message, so 2 means exactly one more. The depth must have
    // gone back to its start after the first run.
    EXPECT_EQ(capture.Count("Style category \"Loop\" nested more than 16 deep; cyclic category cut", "ERROR"), 2);
}

} // namespace

// A "/Sounds" section reaches the sound manager with the collection's folder;
// the other sections of the same file are read as before.
TEST_F(ResourceCollectionTest, SoundSectionGoesToTheSoundManagerWithTheCollectionFolder)
{
    // Created before the collection is loaded, because the loading of the file is what hands the
    // sound entries over.
    SND::SoundManager* const sounds = SND::SoundManager::GetInstance();
    // A few letters are enough for the file, as the test looks at the sound's properties and does
    // not play it.
    temp.WriteFile("snd/click.wav", "RIFF");
    const std::string path = Write("snd/s.qrc", "<RCC><qresource prefix=\"/Sounds\">"
                                                "<sound name=\"Click\" source=\"click.wav\"/></qresource>"
                                                "<qresource prefix=\"/Art\"><file>art.png</file></qresource></RCC>");
    XMLResourceContainer* const container = Handler().Get(path);
    ASSERT_NE(container, nullptr);
    EXPECT_TRUE(container->ListsResources());
    const SND::SoundBufferProperties* const click = sounds->FindSoundProperties("Click");
    ASSERT_NE(click, nullptr);
    // Both sides are normalised, so that a difference in spelling, such as a trailing slash, does
    // not count as another folder.
    EXPECT_EQ(GUI::implementation::ResourceFileHandler::NormalizePath(click->GetDirectory()),
              GUI::implementation::ResourceFileHandler::NormalizePath(temp.Path() + "/snd"));
    // The texture gets its name from the file name without the extension, "art" for art.png. The
    // sound entry must not turn up among the textures.
    EXPECT_EQ(container->GetTextureDefinitions().count("art"), 1u);
    EXPECT_EQ(container->GetTextureDefinitions().count("Click"), 0u);
    // The sound manager was created by this test and not by the fixture, so the test releases it
    // itself.
    SND::SoundManager::ReleaseInstance();
}
