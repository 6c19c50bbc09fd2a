/*
 * Collects the program's options from the command line and the environment into one variables map.
 * Parse and ParseProcessCommandLine reduce their input to an argument vector, and ParseArguments
 * stores it. Components must declare their options before that, because an undeclared one on the
 * command line is a parse error. AnswerHelp stands apart and looks at raw arguments without the
 * parser.
 */
#include "library/dev/src/sys/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include <boost/program_options/parsers.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "library/dev/src/sys/LoopHandler.h"
#include "library/dev/src/sys/MessageBox.h"
#include "library/dev/src/sys/ProcessServices.h"

namespace po = boost::program_options;

namespace SYS {

const char* const kCommandLineEnvironmentPrefix = "Brisk_OPTION_";

namespace {

const char* const kExecutableName = "executable-name";

inline bool IsSpace(char c)
{
    // The cast is needed because isspace is undefined for negative char values.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine)
{
    std::vector<std::string> result;
    auto i = std::find_if_not(commandLine.begin(), commandLine.end(), IsSpace);
    if (i == commandLine.end())
        return result;

    std::string current;
    bool quoted = false;
    bool emptyQuote = false;
    std::size_t backslashes = 0;
    for (; i != commandLine.end(); ++i) {
        const char c = *i;
        // Backslashes are only counted here, since their meaning depends on whether a quote
        // follows.
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            // Three backslashes and a quote add one backslash and a literal quote; two and a quote
            // add one backslash and toggle quoting.
            current.append(backslashes / 2, '\\');
            if (backslashes % 2 == 0) {
                // Remembers a closed pair of quotes with nothing in it, which current alone could
                // not tell from no argument.
                emptyQuote = quoted && current.empty();
                quoted = !quoted;
            } else {
                current.push_back('"');
            }
            backslashes = 0;
            continue;
        }
        current.append(backslashes, '\\');
        backslashes = 0;
        if (IsSpace(c) && !quoted) {
            result.push_back(current);
            current.clear();
            emptyQuote = false;
            // Skips the rest of the blanks, so a run of them does not produce empty arguments.
            while (i + 1 != commandLine.end() && IsSpace(*(i + 1)))
                ++i;
        } else {
            current.push_back(c);
        }
    }
    current.append(backslashes, '\\');
    // Text whose last quote is never closed still yields its argument, even an empty one.
    if (!current.empty() || quoted || emptyQuote)
        result.push_back(current);
    return result;
}

// With the prefix removed, "LOG" becomes "log". An empty result makes parse_environment skip the
// variable.
std::string MapEnvironmentOption(const std::string& variable)
{
    const std::size_t prefixLength = std::strlen(kCommandLineEnvironmentPrefix);
    if (variable.compare(0, prefixLength, kCommandLineEnvironmentPrefix) != 0)
        return std::string();
    std::string option = variable.substr(prefixLength);
    std::transform(option.begin(), option.end(), option.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return option;
}

CommandLineParser::CommandLineParser() : description("Allowed options", 80)
{
    description.add_options()("help,h", "produce a help message");
    // One positional argument is accepted, the program path itself; a second one is a parse error.
    positional.add(kExecutableName, 1);
}

void CommandLineParser::Parse(const char* commandLine)
{
    ParseArguments(SplitWindowsCommandLine(commandLine ? commandLine : ""));
}

void CommandLineParser::ParseProcessCommandLine()
{
    // The arguments as the system gave them: no splitting, no quote rules.
    std::vector<std::string> arguments{GetExecutablePath()};
    const std::vector<std::string> rest = GetCommandLineArguments();
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    ParseArguments(arguments);
}

void CommandLineParser::ParseArguments(const std::vector<std::string>& arguments)
{
    try {
        // Kept apart from description so that the help text does not list the program path.
        po::options_description hidden;
        hidden.add_options()(kExecutableName, po::value<std::string>());
        po::options_description all;
        all.add(description).add(hidden);
        po::store(po::command_line_parser(arguments).options(all).positional(positional).run(), variables);
        // Stored after the command line, which therefore wins when both set an option.
        po::store(po::parse_environment(all, MapEnvironmentOption), variables);
        po::notify(variables);
    } catch (const std::exception& e) {
        MessageBoxFatal("CommandLine parser error", e.what());
    }
    if (variables.count("help")) {
        // Plain lines on standard output, as any program's usage: not the
        // logger's, whose prefixes would break every line.
        std::cout << description << std::flush;
        FastExit(0);
    }
}

bool AnswerHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "--help" || argument == "-h") {
            std::fputs(usage, stdout);
            // The empty text is tested first, since its length minus one would wrap around.
            if (!*usage || usage[std::strlen(usage) - 1] != '\n')
                std::fputc('\n', stdout);
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

} // namespace SYS
