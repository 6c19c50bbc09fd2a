/*
 * Checks how a command line becomes server options, both for accepted lines and for refused ones.
 * Accepted lines are parsed one after another into the same object, which also shows that values
 * of an earlier line don't carry over. Refused lines must return false, give an error text and
 * leave the data directory as it was.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "server/ServerOptions.h"

namespace {

TEST(ServerOptionsTest, DefaultsAndEveryOption)
{
    BriskServer::ServerOptions options;
    std::string error;
    ASSERT_TRUE(BriskServer::ParseServerOptions({}, options, error)) << error;
    EXPECT_EQ(options.dataDir, "deliverable/server");
    EXPECT_EQ(options.port, 0u);
    EXPECT_FALSE(options.deterministic);
    EXPECT_EQ(options.GetClockOffset(), 0);

    // Mixes the two spellings, a value as the next argument and a value after "=". The "-30" is
    // taken as the offset's value despite its leading dash.
    ASSERT_TRUE(BriskServer::ParseServerOptions({"--data", "d", "--port", "4100", "--client-dir=c", "--ready-file",
                                                 "r", "--deterministic", "--clock-offset", "-30", "--http-port", "4200"},
                                                options, error))
        << error;
    EXPECT_EQ(options.dataDir, "d");
    EXPECT_EQ(options.port, 4100u);
    EXPECT_EQ(options.httpPort, 4200u);
    EXPECT_EQ(options.clientDir, "c");
    EXPECT_EQ(options.readyFile, "r");
    EXPECT_TRUE(options.deterministic);
    // Without a value the deterministic option sets seed 1.
    EXPECT_EQ(options.seed, 1u);
    EXPECT_EQ(options.GetClockOffset(), -30);

    ASSERT_TRUE(BriskServer::ParseServerOptions({"--deterministic=7"}, options, error)) << error;
    EXPECT_EQ(options.seed, 7u);
    // The -30 of the previous parse is gone although the same object was passed in.
    EXPECT_EQ(options.GetClockOffset(), 5000) << "the deterministic mode's offset unless one is given";
}

TEST(ServerOptionsTest, BadCommandLinesAreRefused)
{
    // Each row has one fault, for instance a port one above 65535, an option without its value, or
    // "--dat", which is not accepted as a short form of "--data".
    const std::vector<std::vector<std::string>> rows = {
        {"--host", "example.org"}, {"--port", "65536"}, {"--port", "x"}, {"--port"},
        {"--deterministic=seed"},  {"stray"},           {"--dat", "d"},  {"--clock-offset", "1.5"},
        {"--http-port", "65536"},  {"--http-port", "-1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.front());
        BriskServer::ServerOptions options;
        // A value that no default has, so a refused parse that reset or changed the field would be
        // noticed.
        options.dataDir = "unchanged";
        std::string error;
        EXPECT_FALSE(BriskServer::ParseServerOptions(row, options, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(options.dataDir, "unchanged");
    }
}

} // namespace
