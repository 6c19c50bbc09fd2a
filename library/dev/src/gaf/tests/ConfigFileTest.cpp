// The configuration file and the working directories of the game initializer.
#include "library/dev/src/gaf/GameInitializer.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/LibraryFileRedirection.h"
#include "library/dev/src/gaf/StandardComponents.h"
#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/DiskFileSystem.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/ProcessServices.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/sys/UserFolders.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"
#include "library/dev/src/sys/testing/VfsVolumeWriter.h"

using GAFTest::TestInitializer;

namespace {

// Takes ownership of the file and deletes it. A null file gives an empty string, so a file that
// could not be opened shows up as a failed comparison and not as a crash. The second resize cuts
// the text to the bytes that were really read.
std::string ReadAll(SYS_File* file)
{
    std::string content;
    if (!file)
        return content;
    content.resize(file->GetSize());
    content.resize(file->Read(&content[0], static_cast<unsigned>(content.size())));
    delete file;
    return content;
}

// The search roots and volumes live in one object for the whole process. Each test therefore
// starts from a reset state and leaves one behind, whatever its configuration mounted.
class ConfigFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SYS::Initialize());
        SYS::DisableMessageBoxes();
        SYS::MultiFileSystem::Instance().Reset();
    }

    void TearDown() override
    {
        SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
        multi.Reset();
        // The disk becomes the default again, so that a volume set up by one test does not serve
        // the files of the next.
        multi.SetDefaultFileSystem(SYS::GetDiskFileSystem());
    }

    // An initializer with the configuration-file component and the members
    // the configuration feeds; the data directory is the current directory.
    std::unique_ptr<TestInitializer> ConfigOnly(const std::vector<std::string>& arguments = {"brisk"})
    {
        auto initializer = std::make_unique<TestInitializer>(arguments);
        // The configuration component is registered ahead of the sound component, whose device and
        // switches can come from the file. The hook runs later than this function, so it takes the
        // initializer as its argument and captures nothing.
        initializer->registerHook = [](TestInitializer& self) {
            self.RegisterComponent(new GAF::ConfigFileInitializer);
            self.RegisterComponent(&self.GetSoundComponent());
        };
        return initializer;
    }

    // As a member it outlives the ScopedCurrentDir objects in the test bodies, so the process has
    // left the folder before it is removed.
    TST::TempDir dir;
};

} // namespace

// The text file exists inside the volume and nowhere on the disk, so reading it back proves that
// the volume is mounted. The relative volume name is found because the test first enters the
// folder that holds it.
TEST_F(ConfigFileTest, VfsNamedInGeneralIsMounted)
{
    SYSTEST::VfsVolumeWriter volume;
    volume.AddFile("Interface/a.txt", "from the volume");
    volume.WriteTo(dir.Join("data.vfs"));
    dir.WriteFile("brisk.cfg", "[General]\nVFS=data.vfs\nSoundDevice=Speakers\n");
    TST::ScopedCurrentDir inside(dir.Path());

    TST::LogCapture capture;
    auto initializer = ConfigOnly();
    ASSERT_TRUE(initializer->Start());
    EXPECT_TRUE(capture.Contains("Using VFS 'data.vfs'", "INFO", "Quarrow.GAF")) << capture.Dump();
    EXPECT_TRUE(initializer->IsUsingVfs());
    EXPECT_TRUE(GAF::IsLibraryFileRedirectionInstalled());
    EXPECT_EQ(ReadAll(SYS::MultiFileSystem::Instance().OpenReadOnlyMem("Interface/a.txt")), "from the volume");
    EXPECT_EQ(initializer->GetSoundComponent().GetSoundDeviceName(), "Speakers");
}

// The game's own file has no [General] section, so title, product and screenshot settings keep
// their defaults, while [MultiFS] and [GamePaths] are still applied. The backslashes in both paths
// are read as separators: "..\shared\data" comes back as "../shared/data".
TEST_F(ConfigFileTest, WithoutGeneralTheDefaultsStayAndOtherSectionsApply)
{
    SYSTEST::VfsVolumeWriter other;
    other.AddFile("x.txt", "other game");
    dir.MakeDir("other");
    other.WriteTo(dir.Join("other/other.vfs"));
    dir.WriteFile("other/brisk.cfg", "[General]\nVFS=other.vfs\n");
    dir.WriteFile("game/brisk.cfg", "[MultiFS]\nOther=..\\other\n[GamePaths]\nExternalRoot=..\\shared\\data\n");
    TST::ScopedCurrentDir inside(dir.Join("game"));

    TST::LogCapture capture;
    auto initializer = ConfigOnly();
    ASSERT_TRUE(initializer->Start());
    EXPECT_EQ(initializer->GetTitle(), "Brisk");
    EXPECT_EQ(initializer->GetTitleBar(), "Brisk");
    EXPECT_EQ(initializer->GetProduct(), "Brisk");
    EXPECT_EQ(initializer->GetScreenshotPrefix(), "screen");
    EXPECT_EQ(initializer->GetScreenshotExtension(), ".jpg");
    EXPECT_FALSE(initializer->IsUsingVfs());
    // Without the section nothing is said about a volume at all. The line is logged when [General]
    // is there but names none, as the next test checks.
    EXPECT_FALSE(capture.Contains("Not using VFS"));
    EXPECT_EQ(initializer->GetDirectory("ExternalRoot"), "../shared/data");
    // The other game's volume serves its directory, the prefix stripped.
    EXPECT_EQ(ReadAll(SYS::MultiFileSystem::Instance().OpenReadOnlyMem("../other/x.txt")), "other game");
}

// The file gives neither a title bar nor a product, so both take the title. The product name also
// reaches the process-wide setting, in its narrow and its wide form.
TEST_F(ConfigFileTest, TitleNamesTitleBarAndProduct)
{
    dir.WriteFile("brisk.cfg", "[General]\nTitle=Lumen Test\nScreenShotPrefix=shot\nScreenShotExtension=.png\n");
    TST::ScopedCurrentDir inside(dir.Path());
    TST::LogCapture capture;
    auto initializer = ConfigOnly();
    ASSERT_TRUE(initializer->Start());
    EXPECT_EQ(initializer->GetTitleBar(), "Lumen Test");
    EXPECT_EQ(initializer->GetProduct(), "Lumen Test");
    EXPECT_EQ(SYS::GetProductName(), "Lumen Test");
    EXPECT_EQ(SYS::GetProductNameWide(), u"Lumen Test");
    EXPECT_EQ(initializer->GetScreenshotPrefix(), "shot");
    EXPECT_EQ(initializer->GetScreenshotExtension(), ".png");
    EXPECT_TRUE(capture.Contains("Not using VFS", "INFO", "Quarrow.GAF"));
}

// The override works key by key. The launcher's file replaces the title it names, while the
// product it does not mention keeps the value from the first file.
TEST_F(ConfigFileTest, OverrideFileWins)
{
    dir.WriteFile("brisk.cfg", "[General]\nTitle=Base\nProduct=Kept\n");
    dir.WriteFile("launcher.cfg", "[General]\nTitle=Launcher\n");
    TST::ScopedCurrentDir inside(dir.Path());
    // Named in full: a relative name is the start folder's, which only the
    // first test of the process is in.
    auto initializer = ConfigOnly({"brisk", "--overridecfg=" + dir.Join("launcher.cfg")});
    ASSERT_TRUE(initializer->Start());
    EXPECT_EQ(initializer->GetTitle(), "Launcher");
    EXPECT_EQ(initializer->GetProduct(), "Kept");
}

// A module's initializer runs in its own data folder: a relative override
// name is still the start folder's, and one that cannot be read is said.
TEST_F(ConfigFileTest, ARelativeOverrideIsTheStartFoldersInAModuleFolder)
{
    // Entered before the start folder is asked for, so that a process which has not taken one yet
    // takes this one. The two folders are compared as paths and not as strings, which forgives
    // doubled separators.
    TST::ScopedCurrentDir start(dir.Path());
    if (boost::filesystem::path(SYS::GetInitialPath()) != boost::filesystem::path(dir.Path()))
        GTEST_SKIP() << "the start folder was taken earlier in this process";
    dir.WriteFile("offline.cfg", "[General]\nTitle=Offline\n");
    dir.WriteFile("Sport/brisk.cfg", "[General]\nTitle=Sport\nProduct=Kept\n");
    // The module's folder holds no offline.cfg, so the title "Offline" below can come from the
    // start folder alone. This object is destroyed before the outer one, which takes the process
    // back step by step.
    TST::ScopedCurrentDir module(dir.Join("Sport"));
    auto initializer = ConfigOnly({"brisk", "--overridecfg=offline.cfg"});
    ASSERT_TRUE(initializer->Start());
    EXPECT_EQ(initializer->GetTitle(), "Offline");
    EXPECT_EQ(initializer->GetProduct(), "Kept");

    TST::LogCapture capture;
    // An override that cannot be read costs a warning and the start goes on with the module's own
    // file, unlike an unreadable main configuration, which stops it.
    auto missing = ConfigOnly({"brisk", "--overridecfg=missing.cfg"});
    ASSERT_TRUE(missing->Start());
    EXPECT_EQ(missing->GetTitle(), "Sport");
    EXPECT_TRUE(capture.Contains("Override configuration " + dir.Join("missing.cfg") + " cannot be read", "WARN"))
        << capture.Dump();
}

// One switch comes from the real command line and the other from the file. Both must be in force
// afterwards, so the file's options are added to the given ones and do not replace them.
TEST_F(ConfigFileTest, CommandLineOfTheConfigurationAddsOptions)
{
    dir.WriteFile("brisk.cfg", "[General]\nCommandLine=--nosound\n");
    TST::ScopedCurrentDir inside(dir.Path());
    auto initializer = ConfigOnly({"brisk", "--nomusic"});
    ASSERT_TRUE(initializer->Start());
    EXPECT_TRUE(initializer->GetSoundComponent().HasNoSound());
    EXPECT_TRUE(initializer->GetSoundComponent().HasNoMusic());
    initializer->ReleaseComponents();
}

// The folder is empty, so the named file cannot be read. Start reports this by returning false,
// with one line for the cause and one for the component that failed; it does not throw.
TEST_F(ConfigFileTest, UnreadableConfigurationStopsTheStart)
{
    TST::ScopedCurrentDir inside(dir.Path());
    TST::LogCapture capture;
    auto initializer = ConfigOnly({"brisk", "--briskcfg=missing.cfg"});
    EXPECT_FALSE(initializer->Start());
    EXPECT_TRUE(capture.Contains("Invalid configuration file: Configuration file missing.cfg cannot be read.", "ERROR"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Could not initialize component Config file", "ERROR"));
}

// Three entries cover the cases: A has no folder, B has a file without [General], and C is usable
// with an empty section. A and B log the same error, and the start still succeeds with C in place.
// C names no volume, so its file is read from the disk.
TEST_F(ConfigFileTest, MultiFsEntryWithoutConfigurationIsSkipped)
{
    dir.WriteFile("nogeneral/brisk.cfg", "[Other]\nVFS=x.vfs\n");
    dir.WriteFile("ok/brisk.cfg", "[General]\n");
    dir.WriteFile("ok/y.txt", "disk");
    dir.WriteFile("game/brisk.cfg", "[MultiFS]\nA=../missing\nB=../nogeneral\nC=../ok\n");
    TST::ScopedCurrentDir inside(dir.Join("game"));
    TST::LogCapture capture;
    auto initializer = ConfigOnly();
    ASSERT_TRUE(initializer->Start());
    for (const char* path : {"../missing/brisk.cfg", "../nogeneral/brisk.cfg"})
        EXPECT_TRUE(capture.Contains(std::string("Invalid configuration file: Configuration file ") + path +
                                         " cannot be read or section [General] missing.",
                                     "ERROR"))
            << capture.Dump();
    EXPECT_EQ(ReadAll(SYS::MultiFileSystem::Instance().OpenReadOnlyMem("../ok/y.txt")), "disk");
}

// Here the entry's configuration is readable but the volume it names does not exist. That is not
// skipped like an entry without configuration: it leaves Start as an exception.
TEST_F(ConfigFileTest, MultiFsVolumeThatCannotBeOpenedThrows)
{
    dir.WriteFile("broken/brisk.cfg", "[General]\nVFS=none.vfs\n");
    dir.WriteFile("game/brisk.cfg", "[MultiFS]\nA=../broken\n");
    TST::ScopedCurrentDir inside(dir.Join("game"));
    auto initializer = ConfigOnly();
    // Written as a try block because the text of the exception is compared too, which EXPECT_THROW
    // would not do.
    try {
        initializer->Start();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid multi filesystem !");
    }
}

TEST_F(ConfigFileTest, CurrentDirectoryFromTheDataDirectory)
{
    // An empty file is enough, because this test depends on the file being found in the data
    // directory and not on its content.
    dir.WriteFile("data/brisk.cfg", "");
    TST::ScopedCurrentDir inside(dir.Path());
    TestInitializer found({"brisk", "--datadir=data"});
    ASSERT_TRUE(found.Start());
    EXPECT_TRUE(found.InitializeCurrentDirectory());
    // The expected path is made canonical, since the temporary folder may be reached through a
    // symbolic link while the current path is reported resolved.
    EXPECT_EQ(SYS::GetCurrentPath(), boost::filesystem::canonical(dir.Join("data")).generic_string());

    // A folder without any configuration is entered, so that the search for nowhere.cfg must fail.
    // The expected message is put together after the call and names the current path of that
    // moment.
    TST::ScopedCurrentDir empty(dir.MakeDir("empty"));
    TestInitializer missing({"brisk", "--briskcfg=nowhere.cfg"});
    ASSERT_TRUE(missing.Start());
    TST::LogCapture capture;
    EXPECT_FALSE(missing.InitializeCurrentDirectory());
    EXPECT_TRUE(capture.Contains("Could not find nowhere.cfg (with current path=" + SYS::GetCurrentPath() + ")",
                                 "FATAL", "Quarrow.GAF"))
        << capture.Dump();
    EXPECT_TRUE(capture.Contains("Cannot find data: Please launch Application from its directory", "ERROR"));
}

// Adds initializers that have read a configuration and know where their executable is. The
// executable need not exist as a file; one test creates just its folder.
class UserPathTest : public ConfigFileTest
{
protected:
    // The configuration read, so that the product name is known.
    std::unique_ptr<TestInitializer> Configured(const std::string& config, const std::string& executable)
    {
        dir.WriteFile("data/brisk.cfg", config);
        // Holds until the function returns, so the tests call InitializeUserPath from outside the
        // data folder and expect full paths.
        TST::ScopedCurrentDir inside(dir.Join("data"));
        auto initializer = ConfigOnly();
        initializer->SetExecutablePath(executable);
        // ASSERT_TRUE cannot be used here, because it returns without a value and this function
        // returns an initializer.
        EXPECT_TRUE(initializer->Start());
        return initializer;
    }
};

// Two folders are involved. The product's home is created under the application data path in any
// case, while the user path goes to AppData beside the executable because that place can be
// written. The file ~test.tmp must be gone afterwards.
TEST_F(UserPathTest, WritableInstallationKeepsItsDataBesideTheExecutable)
{
    const std::string executable = dir.WriteFile("install/LumenfieldPark", "");
    auto initializer = Configured("[General]\nProduct=PortableTest\n", executable);
    initializer->InitializeUserPath();
    EXPECT_EQ(initializer->GetProductHomePath(), SYS::GetApplicationDataPath() + "/PortableTest");
    EXPECT_TRUE(boost::filesystem::is_directory(initializer->GetProductHomePath()));
    EXPECT_EQ(initializer->GetUserPath(), dir.Join("install/AppData"));
    EXPECT_FALSE(boost::filesystem::exists(dir.Join("install/AppData/~test.tmp")));
}

TEST_F(UserPathTest, StaleTestFileMakesTheDirectoryUsable)
{
    const std::string executable = dir.WriteFile("install/LumenfieldPark", "");
    // Writing this file also creates AppData, so the test starts with a folder that exists and a
    // test file that is already there. Neither may make the folder count as unwritable, and the
    // old file must be removed.
    dir.WriteFile("install/AppData/~test.tmp", "left by a crash");
    auto initializer = Configured("[General]\nProduct=PortableTest\n", executable);
    initializer->InitializeUserPath();
    EXPECT_EQ(initializer->GetUserPath(), dir.Join("install/AppData"));
    EXPECT_FALSE(boost::filesystem::exists(dir.Join("install/AppData/~test.tmp")));
}

// The folder beside the executable is writable here, so the rule of the first test would choose
// bin/AppData. The product's home contains the executable and takes precedence, and AppData must
// not even be created. The product name has to equal the folder name for this to apply.
TEST_F(UserPathTest, ExecutableInsideTheUserFolderKeepsIt)
{
    const std::string home = SYS::GetApplicationDataPath() + "/InsideTest";
    const std::string executable = home + "/bin/LumenfieldPark";
    SYS::CreateDirectories(home + "/bin");
    auto initializer = Configured("[General]\nProduct=InsideTest\n", executable);
    initializer->InitializeUserPath();
    EXPECT_EQ(initializer->GetUserPath(), home);
    EXPECT_FALSE(boost::filesystem::exists(home + "/bin/AppData"));
}

TEST_F(UserPathTest, UnwritableInstallationUsesTheUserFolder)
{
    // A file where the directory would go: nothing can be written there, even by root.
    const std::string executable = dir.WriteFile("install/LumenfieldPark", "");
    dir.WriteFile("install/AppData", "");
    auto initializer = Configured("[General]\nProduct=ReadOnlyTest\n", executable);
    initializer->InitializeUserPath();
    // The fallback is the product's home under the application data path, so the folder's name
    // comes from the Product entry.
    EXPECT_EQ(initializer->GetUserPath(), SYS::GetApplicationDataPath() + "/ReadOnlyTest");
}

// A configured folder that exists is used as it stands. One that does not exist gives an empty
// path and an error and is not replaced by the standard one. Without a setting the user's pictures
// folder is taken. Each call of Configured rewrites the same brisk.cfg, which is why each
// initializer is started before the next is made.
TEST_F(UserPathTest, ScreenshotDirectory)
{
    const std::string executable = dir.WriteFile("install/LumenfieldPark", "");
    const std::string shots = dir.MakeDir("shots");
    auto configured = Configured("[General]\nScreenShotDir=" + shots + "\n", executable);
    configured->InitializeUserPath();
    EXPECT_EQ(configured->GetScreenshotDirectory(), shots);

    auto missing = Configured("[General]\nScreenShotDir=" + dir.Join("none") + "\n", executable);
    // Opened after the start, so the error found below was logged by InitializeUserPath and not
    // while the configuration was read.
    TST::LogCapture capture;
    missing->InitializeUserPath();
    EXPECT_EQ(missing->GetScreenshotDirectory(), "");
    EXPECT_TRUE(capture.Contains("No Pictures directory '" + dir.Join("none") + "' found", "ERROR", "Quarrow.GAF"));

    auto standard = Configured("", executable);
    standard->InitializeUserPath();
    EXPECT_EQ(standard->GetScreenshotDirectory(), SYS::GetPicturesPath());
}
