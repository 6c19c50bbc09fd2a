#pragma once

#include <string>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/positional_options.hpp>
#include <boost/program_options/variables_map.hpp>

namespace SYS {

// Environment variables named with this prefix carry options: the rest of the
// name, lower-cased, is the option.
extern const char* const kCommandLineEnvironmentPrefix;

// The options of the process: the start-up components declare theirs into the
// description, one Parse stores the command line and the environment, and the
// components read the variables map. The first stored value of an option stays.
class CommandLineParser
{
public:
    CommandLineParser();

    // A Windows-style command text; its first argument stands for the program.
    // A parse error shows the fatal box (exit 69); "help" shows the options and
    // exits with 0.
    void Parse(const char* commandLine);
    // The process's own arguments, as the system passed them.
    void ParseProcessCommandLine();
    // The same with an argument vector whose first element is the program.
    void ParseArguments(const std::vector<std::string>& arguments);

    boost::program_options::options_description& GetOptionsDescription() { return description; }
    const boost::program_options::variables_map& GetVariablesMap() const { return variables; }
    bool Has(const std::string& option) const { return variables.count(option) != 0; }

private:
    boost::program_options::options_description description;
    boost::program_options::positional_options_description positional;
    boost::program_options::variables_map variables;
};

// Splits a command text by the Windows rules: blanks separate arguments outside
// double quotes; a quote toggles quoting; 2n backslashes before a quote give n
// and the quote toggles, 2n+1 give n and a literal quote; other backslashes
// stay; an empty quoted argument is kept.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

// A tool's answer to "--help" or "-h" among its arguments (before "--"): its
// usage text on standard output. True when asked; the tool then exits with 0.
bool AnswerHelp(int argc, char** argv, const char* usage);

// The environment variable's option name, or empty when it carries none.
std::string MapEnvironmentOption(const std::string& variable);

} // namespace SYS
