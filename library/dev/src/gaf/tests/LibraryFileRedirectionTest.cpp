/*
 * Checks that the XML parser reads its documents, and the DTDs they name, through the multi file
 * system once a volume is mounted. The fixture packs a volume into a temporary data directory,
 * writes a configuration that names it, enters that directory and starts the configuration
 * component and then the XML one. Each parsing test reduces a document to one string, so a single
 * comparison tells whether the volume, the disk or nothing answered. The file systems are shared
 * by the whole process, so they are reset before and after each test.
 */
#include "library/dev/src/gaf/LibraryFileRedirection.h"

#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"
#include "library/dev/src/xml/Parser.h"
#include "library/dev/src/xml/XMLDocument.h"

using GAFTest::TestInitializer;

namespace {

// The root's text, or its "greeting" attribute when it has one.
std::string RootText(const std::string& path)
{
    XML::XMLDocument* const document = XML::XMLDocument::ParseDocumentWithoutStyleSheet(path);
    if (!document || !document->GetRoot())
        return "<not parsed>";
    // The element text is only the fallback. The attribute call overwrites it when "greeting"
    // exists and leaves it alone otherwise, which is what lets plain.xml come back with its text.
    std::string text = document->GetRoot()->GetText();
    document->GetRoot()->GetAttribute("greeting", text);
    delete document;
    return text;
}

// The parser started by the XML component after the configuration named a
// volume, as in the game.
class XmlRedirectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SYS::Initialize());
        SYS::MultiFileSystem::Instance().Reset();
        SYSTEST::VfsVolumeWriter volume;
        // The root is empty and carries no attribute, so a greeting can only come from the default
        // declared in packed.dtd. Getting it back proves that the DTD was found as well as the
        // document.
        volume.AddFile("Interface/packed.xml",
                       "<?xml version=\"1.0\"?>\n<!DOCTYPE doc SYSTEM \"packed.dtd\">\n<doc/>\n");
        volume.AddFile("Interface/packed.dtd", "<!ATTLIST doc greeting CDATA \"hello from the volume\">\n");
        volume.AddFile("Interface/plain.xml", "<doc>plain in the volume</doc>");
        dir.MakeDir("data");
        volume.WriteTo(dir.Join("data/data.vfs"));
        dir.WriteFile("data/brisk.cfg", "[General]\nVFS=data.vfs\n");
        dir.WriteFile("data/Interface/loose.xml", "<doc>on disk</doc>");
        // The tests' relative paths, such as "Interface/plain.xml", resolve against data, so the
        // directory has to be entered before the components start.
        inside = std::make_unique<TST::ScopedCurrentDir>(dir.Join("data"));
        initializer.registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(new GAF::XmlInitializer);
        };
        ASSERT_TRUE(initializer.Start());
    }

    void TearDown() override
    {
        inside.reset();
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        multi.Reset();
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    TST::TempDir dir;
    std::unique_ptr<TST::ScopedCurrentDir> inside;
    TestInitializer initializer;
};

} // namespace

TEST_F(XmlRedirectionTest, ParserReadsDocumentsAndTheirDtdFromTheVolume)
{
    EXPECT_TRUE(GAF::IsXmlParserRedirected());
    EXPECT_EQ(RootText("Interface/plain.xml"), "plain in the volume");
    EXPECT_EQ(RootText("Interface/packed.xml"), "hello from the volume");
    // The dot segments have to be folded to "Interface/packed.xml" before the lookup, and the DTD
    // must still be found beside the document.
    EXPECT_EQ(RootText("./Interface/../Interface/packed.xml"), "hello from the volume");
}

TEST_F(XmlRedirectionTest, FilesOutsideTheVolumeStillParse)
{
    // loose.xml was never added to the volume, so only the disk can supply this text.
    EXPECT_EQ(RootText("Interface/loose.xml"), "on disk");
    EXPECT_EQ(RootText(dir.Join("data/Interface/loose.xml")), "on disk");
    EXPECT_EQ(RootText("Interface/missing.xml"), "<not parsed>");
    // Absolute paths reach the disk through the multi file system, whatever
    // its default file system.
    dir.WriteFile("elsewhere/outside.xml", "<doc>outside the data</doc>");
    EXPECT_EQ(RootText(dir.Join("elsewhere/outside.xml")), "outside the data");
    EXPECT_EQ(RootText(dir.Join("elsewhere/missing.xml")), "<not parsed>");
}

TEST_F(XmlRedirectionTest, SavedDocumentsGoToTheDisk)
{
    XML::XMLDocument* const document = XML::XMLDocument::CreateDocument("saved", "test");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->Save(dir.Join("data/saved.xml")));
    delete document;
    EXPECT_TRUE(boost::filesystem::exists(dir.Join("data/saved.xml")));
}

TEST_F(XmlRedirectionTest, RedirectingTwiceKeepsOneManager)
{
    // SetUp has already redirected the parser through the XML component, so these calls are the
    // repeat. Parsing afterwards shows that the first redirection still works.
    GAF::InstallLibraryFileRedirection();
    GAF::RedirectXmlParserFiles();
    EXPECT_TRUE(GAF::IsXmlParserRedirected());
    EXPECT_EQ(RootText("Interface/plain.xml"), "plain in the volume");
    EXPECT_EQ(RootText("Interface/packed.xml"), "hello from the volume");
}
