/*
 * Covers the way from raw text to one variables map: a command line is split by the Windows
 * quoting rules, parsed against the declared options, and then joined by environment variables
 * that carry a fixed prefix. Values stored first win, so the command line beats the environment
 * and a first Parse beats a second. Errors and the help option end the process inside Parse, which
 * is why they are checked in death tests.
 */
#include "library/dev/src/sys/CommandLine.h"

#include <string>
#include <vector>

#include <unistd.h>

#include <boost/program_options/value_semantic.hpp>
#include <gtest/gtest.h>

#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace po = boost::program_options;

namespace {

// A parser with a few options the way the start-up components declare theirs.
struct Declared
{
    Declared()
    {
        // The three kinds differ in the tests: switches without a value, datadir, which is in the
        // map even when it is not given, and maxfps, which needs an integer. Help and
        // executable-name are not declared here, so the parser brings them itself.
        parser.GetOptionsDescription().add_options()("nosound", "no sound")("nomusic", "no music")(
            "datadir", po::value<std::string>()->default_value("."), "data directory")(
            "maxfps", po::value<int>(), "frame limit");
    }
    SYS::CommandLineParser parser;
};

} // namespace

TEST(CommandLineTest, SplitsByTheWindowsRules)
{
    struct Row
    {
        const char* text;
        std::vector<std::string> arguments;
    };
    // Backslashes are literal unless a quote follows them. Before a quote each pair gives one
    // backslash, and an odd one left over makes the quote literal: two and a quote give one
    // backslash and open a quoted part, three and a quote give one backslash and a literal quote.
    // An empty pair of quotes is still an argument.
    const Row rows[] = {
        {"", {}},
        {"   ", {}},
        {"\"brisk\" --nosound", {"brisk", "--nosound"}},
        {"  a\t b  ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"x \"\"", {"x", ""}},
        {"a\\\\b", {"a\\\\b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        // A folder ending in a backslash: the backslash and the quote give a
        // literal quote and the argument goes on.
        {"--datadir \"C:\\Data\\\" --nosound", {"--datadir", "C:\\Data\" --nosound"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(SYS::SplitWindowsCommandLine(row.text), row.arguments);
    }
}

TEST(CommandLineTest, EnvironmentNamesMapOnlyWithTheExactPrefix)
{
    // The prefix is compared with its case, while the rest is lowered and keeps its dashes. Names
    // that do not match give an empty result.
    EXPECT_EQ(SYS::MapEnvironmentOption("Brisk_OPTION_NOSOUND"), "nosound");
    EXPECT_EQ(SYS::MapEnvironmentOption("Brisk_OPTION_Crash-Dump-Dir"), "crash-dump-dir");
    EXPECT_EQ(SYS::MapEnvironmentOption("Brisk_option_nosound"), "");
    EXPECT_EQ(SYS::MapEnvironmentOption("PATH"), "");
}

TEST(CommandLineTest, CommandLineAndEnvironmentFillOneMap)
{
    // The variables have to be set before Parse reads them. The lower-case prefix of the second
    // one does not match, which is why nomusic stays absent.
    TST::ScopedEnv sound("Brisk_OPTION_NOSOUND", "1");
    TST::ScopedEnv ignored("Brisk_option_nomusic", "1");
    TST::ScopedEnv fps("Brisk_OPTION_MAXFPS", "30");
    Declared d;
    d.parser.Parse("\"brisk\" --maxfps 60 --datadir \"../data dir\"");
    const auto& map = d.parser.GetVariablesMap();
    EXPECT_EQ(map["executable-name"].as<std::string>(), "brisk");
    EXPECT_TRUE(d.parser.Has("nosound"));
    EXPECT_FALSE(d.parser.Has("nomusic"));
    // The command line was stored first and keeps its value.
    EXPECT_EQ(map["maxfps"].as<int>(), 60);
    EXPECT_EQ(map["datadir"].as<std::string>(), "../data dir");
}

TEST(CommandLineTest, SecondParseAddsOptionsAndKeepsFirstValues)
{
    Declared d;
    d.parser.Parse("\"brisk\" --nosound --maxfps 25");
    // The second line brings in nomusic, but its program name and its frame limit of 99 lose
    // against the values already stored.
    d.parser.Parse("\"other\" --nomusic --maxfps 99");
    EXPECT_TRUE(d.parser.Has("nosound"));
    EXPECT_TRUE(d.parser.Has("nomusic"));
    EXPECT_EQ(d.parser.GetVariablesMap()["maxfps"].as<int>(), 25);
    EXPECT_EQ(d.parser.GetVariablesMap()["executable-name"].as<std::string>(), "brisk");
    EXPECT_EQ(d.parser.GetVariablesMap()["datadir"].as<std::string>(), ".");
}

// Turns message boxes off around each death test, so that a fatal error ends the child with its
// exit code instead of waiting for someone to close a box, and turns them on again for the tests
// that follow.
class CommandLineDeathTest : public testing::Test
{
protected:
    void SetUp() override { SYS::DisableMessageBoxes(); }
    void TearDown() override { SYS::EnableMessageBoxes(); }
};

TEST_F(CommandLineDeathTest, ErrorsEndWithTheFatalBox)
{
    const char* const bad[] = {
        "brisk --foo",                  // undeclared
        "brisk --maxfps",               // missing value
        "brisk --maxfps many",          // invalid value
        "brisk extra",                  // second positional argument
        "brisk --nosound --nosound",    // repeated
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The parser is built inside the statement, so that both the declaration and the exit
        // happen in the child process.
        EXPECT_EXIT(
            {
                Declared d;
                d.parser.Parse(text);
            },
            testing::ExitedWithCode(69), "CommandLine parser error");
    }
}

TEST_F(CommandLineDeathTest, UndeclaredEnvironmentOptionIsAnError)
{
    // The variable is set in the child alone and leaves the environment of the other tests as it
    // was. With the right prefix an undeclared name is an error, not something to skip.
    EXPECT_EXIT(
        {
            TST::ScopedEnv unknown("Brisk_OPTION_NOSUCHOPTION", "1");
            Declared d;
            d.parser.Parse("brisk");
        },
        testing::ExitedWithCode(69), "CommandLine parser error");
}

TEST_F(CommandLineDeathTest, HelpExitsWithZero)
{
    // Both spellings end the process with success from within Parse, and the usage text has to
    // start at the beginning of a line.
    for (const char* text : {"brisk -h", "brisk --help"}) {
        SCOPED_TRACE(text);
        EXPECT_EXIT(
            {
                // The usage goes to standard output, plain; the death test
                // reads standard error.
                ::dup2(2, 1);
                Declared d;
                d.parser.Parse(text);
            },
            testing::ExitedWithCode(0), "(^|\n)Allowed options:\n  -h \\[ --help \\]");
    }
}

TEST_F(CommandLineDeathTest, ProcessArgumentsAreReadAsGiven)
{
    // The death test's child runs with gtest's own options, which nothing declares.
    EXPECT_EXIT(
        {
            Declared d;
            d.parser.ParseProcessCommandLine();
        },
        testing::ExitedWithCode(69), "CommandLine parser error.*--gtest");
}
