#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "library/dev/src/gaf/GameInitializer.h"
#include "library/dev/src/onlineframework/OnlineClient.h"
#include "library/dev/src/testsupport/LogCapture.h"
#include "library/dev/src/testsupport/TempDir.h"

namespace OFWTEST {

// The network layer, once for the test program.
void StartNetwork();

// A game initializer that only holds a configuration file and its [Server]
// component, as the hub reads them.
class ConfigInitializer : public GAF::GameInitializer
{
public:
    GAF::GameEngine* CreateGameEngine() override { return nullptr; }
    // Writes the text as the configuration and reads it; false when it cannot be read.
    bool Load(const TST::TempDir& folder, const std::string& text);
};

// A configuration of [Server] with the real-time server and the back end.
std::string ServerSection(const std::string& host, unsigned int port, const std::string& baseUrl);

// The hub made fresh for each test (and ended after it), reading the test's
// own configuration from a folder that is also the current directory.
class HubTest : public ::testing::Test
{
protected:
    HubTest();
    ~HubTest() override;

    // Loads the configuration and points the hub at it.
    void Configure(const std::string& text);
    void WriteCityZone(const std::string& text);
    // Host names of the tests resolve to what the table gives, nothing else.
    void UseResolver(const std::map<std::string, std::vector<ACE_INET_Addr>>& table);
    // Pumps the hub until the condition holds; false on time-out.
    bool UpdateUntil(const std::function<bool()>& done, int milliseconds = 5000);

    TST::TempDir folder;
    TST::ScopedCurrentDir inFolder{folder.Path()};
    ConfigInitializer initializer;
    OnlineFramework::OnlineClient* hub = nullptr;
};

} // namespace OFWTEST
