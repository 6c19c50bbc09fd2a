#include "server/ServerOptions.h"

#include <limits>
#include <sstream>

#include <boost/program_options.hpp>

namespace BriskServer {

namespace {

namespace po = boost::program_options;

po::options_description DescribeServerOptions()
{
    po::options_description options("Options");
    options.add_options()
        ("help", "print this help and exit")
        ("data", po::value<std::string>()->value_name("DIR"), "canned data folder (default deliverable/server)")
        ("port", po::value<std::uint32_t>()->value_name("N"),
         "main TCP port, the clock server's UDP port too (0: the system chooses)")
        ("http-port", po::value<std::uint32_t>()->value_name("N"),
         "the back end's HTTP port on 127.0.0.1 (0: the system chooses)")
        ("client-dir", po::value<std::string>()->value_name("DIR"), "where offline.cfg is written")
        ("ready-file", po::value<std::string>()->value_name("FILE"), "written once the ports are bound")
        ("deterministic", po::value<std::uint32_t>()->implicit_value(1)->value_name("SEED"),
         "replayable ids, random values and dates (seed 1 by default)")
        ("clock-offset", po::value<std::int64_t>()->value_name("MS"), "added to the clock server's times")
        ("hash-password", po::value<std::string>()->implicit_value("")->value_name("LOGIN"),
         "print an accounts.json entry for the password read on standard input");
    return options;
}

} // namespace

bool ParseServerOptions(const std::vector<std::string>& arguments, ServerOptions& out, std::string& error)
{
    po::variables_map values;
    try {
        po::store(po::command_line_parser(arguments)
                      .options(DescribeServerOptions())
                      // No positional arguments: a stray word is an error.
                      .positional(po::positional_options_description())
                      .style(po::command_line_style::default_style & ~po::command_line_style::allow_guessing)
                      .run(),
                  values);
        po::notify(values);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    ServerOptions options;
    options.help = values.count("help") != 0;
    if (values.count("data"))
        options.dataDir = values["data"].as<std::string>();
    // Both port options: a value above 65535 is refused, not cut.
    const auto readPort = [&](const char* key, const std::string& what, std::uint16_t& port) {
        if (!values.count(key))
            return true;
        const std::uint32_t value = values[key].as<std::uint32_t>();
        if (value > std::numeric_limits<std::uint16_t>::max()) {
            error = "the " + what + " " + std::to_string(value) + " is out of range";
            return false;
        }
        port = static_cast<std::uint16_t>(value);
        return true;
    };
    if (!readPort("port", "port", options.port) || !readPort("http-port", "HTTP port", options.httpPort))
        return false;
    if (values.count("client-dir"))
        options.clientDir = values["client-dir"].as<std::string>();
    if (values.count("ready-file"))
        options.readyFile = values["ready-file"].as<std::string>();
    if (values.count("deterministic")) {
        options.deterministic = true;
        options.seed = values["deterministic"].as<std::uint32_t>();
    }
    if (values.count("clock-offset")) {
        options.clockOffsetGiven = true;
        options.clockOffset = values["clock-offset"].as<std::int64_t>();
    }
    if (values.count("hash-password")) {
        options.hashPassword = true;
        options.hashLogin = values["hash-password"].as<std::string>();
    }
    out = options;
    return true;
}

std::string GetServerUsage()
{
    std::ostringstream text;
    text << "usage: brisk-server [options]\n" << DescribeServerOptions();
    return text.str();
}

} // namespace BriskServer
