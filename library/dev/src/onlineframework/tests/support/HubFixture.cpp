/*
 * Gives each test a hub of its own from the process-wide singleton: the constructor fetches it and
 * the destructor releases it. The hub holds the address of the test's initializer from the start,
 * and Configure fills that same object later, so a test calls Configure before anything that needs
 * the settings. UpdateUntil then pumps the hub by hand.
 */
#include "library/dev/src/onlineframework/tests/support/HubFixture.h"

#include <chrono>
#include <thread>

#include "library/dev/src/gaf/ServerConfigComponent.h"
#include "library/dev/src/javanet/ClientToProxy.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/onlineframework/OnlineClient.h"

namespace OFWTEST {

void StartNetwork()
{
    // The initializer of a local static runs once per process, so every later test skips it.
    static const bool started = [] {
        NET::Initialize();
        return true;
    }();
    (void)started;
}

bool ConfigInitializer::Load(const TST::TempDir& where, const std::string& text)
{
    const std::string path = where.WriteFile("brisk.cfg", text);
    if (!GetOptions().Load(path))
        return false;
    return GetServerConfig().Initialize(*this);
}

std::string ServerSection(const std::string& host, unsigned int port, const std::string& baseUrl)
{
    // An empty host drops the whole Name line, which leaves Port and BaseUrl alone in the section.
    const std::string name = host.empty() ? std::string() : "Name=" + host + "\n";
    return "[Server]\n" + name + "Port=" + std::to_string(port) + "\nBaseUrl=\"" + baseUrl + "\"\n";
}

HubTest::HubTest()
{
    StartNetwork();
    OnlineFramework::OnlineClient::ResetLagClock();
    hub = OnlineFramework::OnlineClient::GetInstance();
    hub->SetConfiguration(&initializer);
}

HubTest::~HubTest()
{
    // Done in the destructor's body, while the initializer the hub points at is still alive.
    OnlineFramework::OnlineClient::ReleaseInstance();
    JavaNET::ClientToProxy::ReleaseInstance();
}

void HubTest::Configure(const std::string& text)
{
    ASSERT_TRUE(initializer.Load(folder, text));
}

void HubTest::WriteCityZone(const std::string& text)
{
    folder.WriteFile("CityZone.cfg", text);
}

void HubTest::UseResolver(const std::map<std::string, std::vector<ACE_INET_Addr>>& table)
{
    // The table is captured by value, so the caller's map need not outlive the call. An unknown
    // host gives an empty list.
    hub->SetResolver([table](const std::string& host, unsigned short port) {
        std::vector<ACE_INET_Addr> addresses;
        const auto found = table.find(host);
        if (found == table.end())
            return addresses;
        for (ACE_INET_Addr address : found->second) {
            // Works on a copy of the address: the requested port replaces the table's port without
            // changing the table.
            address.set_port_number(port);
            addresses.push_back(address);
        }
        return addresses;
    });
}

bool HubTest::UpdateUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the deadline, so one that already holds succeeds without a
    // single update.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        hub->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace OFWTEST
