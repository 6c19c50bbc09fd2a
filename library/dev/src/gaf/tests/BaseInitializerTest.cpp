/*
 * Starts an initializer that holds just the base component and checks what the command line does
 * to it: the pass phrase, the command server, the collector switches and the flavors. Starts that
 * must fail end the process, so they run in a child: ExpectFatal stores the arguments in a global,
 * the loop handler calls StartOnLoopThread, and the exit code and error output are compared. The
 * other tests call Start directly and read the getters.
 */
#include "library/dev/src/gaf/BaseInitializer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/tests/support/TestInitializer.h"
#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MultiFileSystem.h"
#include "library/dev/src/sys/SystemInit.h"
#include "library/dev/src/testsupport/TempDir.h"

using GAFTest::TestInitializer;

namespace {

// The macro must expand to a string literal. WrongPassPhrase also needs a lower-case letter in it,
// since otherwise the upper-cased variant would be the right phrase.
const std::string kPassPhrase = LUMEN_LAUNCH_PASSPHRASE;

// StartOnLoopThread takes no parameters, so ExpectFatal hands it the arguments here.
std::vector<std::string> gArguments;

// The hook has to be set before Start, which the callers run. The caller owns the returned
// initializer.
TestInitializer* MakeBaseOnly(const std::vector<std::string>& arguments)
{
    auto* initializer = new TestInitializer(arguments);
    initializer->registerHook = [](TestInitializer& self) { self.RegisterBase(new GAF::BaseInitializer); };
    return initializer;
}

// The loop thread's start as the program runs it: an exception leaving the
// initializer's start reaches the loop handler's fatal box.
bool StartOnLoopThread()
{
    return MakeBaseOnly(gArguments)->Start();
}

// The expected output is a template parameter so that a test can pass either a regular expression
// as text or a gmock matcher. The loop handler is built inside the statement, and so exists in the
// child process alone.
template <class Expected>
void ExpectFatal(const std::vector<std::string>& arguments, const Expected& output)
{
    gArguments = arguments;
    EXPECT_EXIT(
        {
            SYS::LoopHandler handler;
            handler.initCallback = &StartOnLoopThread;
            handler.InitLoopAndExit();
        },
        testing::ExitedWithCode(69), output);
}

} // namespace

TEST(BaseInitializerDeathTest, MissingPassPhrase)
{
    ExpectFatal({"brisk"}, "Error: Please launch the game using the installed shortcut");
}

TEST(BaseInitializerDeathTest, WrongPassPhrase)
{
    std::string otherCase = kPassPhrase;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : otherCase)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& phrase : {std::string("wrong"), otherCase, kPassPhrase + " "}) {
        SCOPED_TRACE(phrase);
        ExpectFatal({"brisk", "--passphrase=" + phrase}, "Error: Naughty boy !");
    }
}

// The phrase tried is the right one with an x added. A message quoting the attempt would therefore
// contain the right phrase too, and the second matcher would fail.
TEST(BaseInitializerDeathTest, PassPhraseIsNeverLogged)
{
    // The wrong phrase in the log would tell how close it was.
    ExpectFatal({"brisk", "--passphrase=" + kPassPhrase + "x"},
                testing::AllOf(testing::HasSubstr("Naughty boy !"), testing::Not(testing::HasSubstr(kPassPhrase))));
}

TEST(BaseInitializerTest, ExpectedPassPhraseStarts)
{
    const std::unique_ptr<TestInitializer> initializer(MakeBaseOnly({"brisk", "--passphrase=" + kPassPhrase}));
    EXPECT_TRUE(initializer->Start());
    EXPECT_EQ(initializer->GetCommandServerPort(), 1704u);
    EXPECT_FALSE(initializer->GetStartCommandServer());
    // Collections run in steps at frame boundaries unless told otherwise.
    EXPECT_TRUE(initializer->GetIncrementalCollection());
}

TEST(BaseInitializerTest, CommandServerAndCollectorSwitches)
{
    // The phrase is given here as a separate argument, where the test above joins it with an
    // equals sign. A port by itself changes the number but does not start the server.
    const std::unique_ptr<TestInitializer> portOnly(
        MakeBaseOnly({"brisk", "--passphrase", kPassPhrase, "--commandserverport=1800"}));
    ASSERT_TRUE(portOnly->Start());
    EXPECT_EQ(portOnly->GetCommandServerPort(), 1800u);
    EXPECT_FALSE(portOnly->GetStartCommandServer());

    const std::unique_ptr<TestInitializer> all(MakeBaseOnly(
        {"brisk", "--passphrase", kPassPhrase, "--startcommandserver", "--incrementalgc", "--enable-dead-beef-keeper",
         "--smashed-block-detection-period=10"}));
    ASSERT_TRUE(all->Start());
    EXPECT_TRUE(all->GetStartCommandServer());
    EXPECT_TRUE(all->GetIncrementalCollection());
}

// "gcstatistics" stays on for the process: the lines come from a child.
int PrintLoadingPeriod()
{
    const std::unique_ptr<TestInitializer> initializer(
        MakeBaseOnly({"brisk", "--passphrase", kPassPhrase, "--gcstatistics"}));
    if (!initializer->Start())
        return 2;
    GAF::BaseInitializer::EndCollectorStatisticsPeriod("[loading]");
    // _Exit runs no destructors or exit handlers and need not flush streams, so the line is pushed
    // out first. A failed start returns 2 instead, which the test's expected code 0 tells apart.
    std::fflush(stderr);
    std::_Exit(0);
}

// With "gcstatistics" the end of a loading closes a period of the
// collector's figures with a line of its own.
TEST(BaseInitializerTest, TheEndOfALoadingPrintsTheCollectorsLine)
{
    // In this style the child runs the test program anew up to this statement instead of going on
    // from a fork, so threads of the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PrintLoadingPeriod(), testing::ExitedWithCode(0),
                "^(.*\n)*\\[loading\\] collector: [0-9]+ world stops, longest ");
}

TEST(BaseInitializerTest, FlavorsFromTheCommandLineThenTheConfiguration)
{
    ASSERT_TRUE(SYS::Initialize());
    TST::TempDir dir;
    // The file's flavor is expected behind the two from the command line, which keep their order:
    // A, B, then C. The search roots belong to the whole process, hence the reset before and
    // after.
    const std::string config = dir.WriteFile("brisk.cfg", "[Flavors]\nC=1\n");
    SYS::MultiFileSystem& multi = SYS::MultiFileSystem::Instance();
    multi.Reset();
    const std::unique_ptr<TestInitializer> initializer(
        MakeBaseOnly({"brisk", "--passphrase", kPassPhrase, "--flavor", "A", "--flavor=B"}));
    ASSERT_TRUE(initializer->GetOptions().Load(config));
    ASSERT_TRUE(initializer->Start());
    EXPECT_EQ(multi.GetSearchRoots(), (std::vector<std::string>{"A", "B", "C"}));
    multi.Reset();
}
