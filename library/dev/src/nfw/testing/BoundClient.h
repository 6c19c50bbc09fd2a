#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/nfw/Client.h"

namespace NFWTEST {

// A match client bound to a recording interface (stream 1 unless told
// otherwise): what it sends is recorded, what a test injects is handled by
// its handlers. A header extension is sent when one is set.
// Built before the client and destroyed after it, which unregisters its
// handlers from the interface as it goes.
struct RecordingConnection
{
    NETTEST::RecordingClientInterface recording;
};

class BoundClient : public RecordingConnection, public NFW::Client::Client
{
public:
    BoundClient();
    ~BoundClient() override;

    bool HasHeaderExtension() override { return !extension.empty(); }
    std::string GetHeaderExtension() override { return extension; }
    void InitializeConnection() override;

    // Type and body bytes of every entry sent, in order.
    std::vector<std::pair<std::uint8_t, std::string>> SentMessages() const;
    // The bodies sent with that code.
    std::vector<std::string> SentBodies(std::uint8_t code) const;
    // A packet of one entry from the server on the bound stream; the queue is
    // drained by ProcessNetwork.
    bool Receive(std::uint8_t code, const std::string& body);

    using NFW::Client::Client::RegisterLuaMethods;

    std::string extension;
    // 0 makes InitializeConnection fail.
    std::uint32_t bindStream = 1;
    // Waits for a synchronisation outcome the client asked for.
    int syncAttempts = 0;

protected:
    void AwaitSynchronizationAttempt(bool startAgain) override;
};

} // namespace NFWTEST
