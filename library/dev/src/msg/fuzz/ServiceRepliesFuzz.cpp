// Replies of every service may arrive from any peer on the main interface:
// arbitrary bodies and session headers go as each reply type of the
// location, friend, achievement, exchange and login clients through the receive
// path of a recording interface to bound clients. The login client holds a key
// made at start-up, so that challenges go through the encryption.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/msg/achievement/AchievementClient.h"
#include "library/dev/src/msg/exchange/ExchangeClient.h"
#include "library/dev/src/msg/friend/FriendClient.h"
#include "library/dev/src/msg/location/LocationClient.h"
#include "library/dev/src/msg/login/LoginClient.h"
#include "library/dev/src/msg/testing/FakeLoginService.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/testing/FuzzPacket.h"
#include "library/dev/src/net/testing/RecordingClientInterface.h"
#include "library/dev/src/sys/testing/FuzzInputFile.h"

namespace {

// The login types come last, so that earlier seeds keep their meaning.
const std::uint8_t kServiceReplyTypes[] = {72, 185, 186, 26,  37,  93, 78, 76, 81, 82,  100, 108,
                                           101, 94, 133, 55, 47, 113, 111, 12, 13, 30, 173, 174};

class CountingServiceListener : public LocationService::EndClient::RequestHandler,
                                public Friend::RequestHandler,
                                public Achievement::RequestHandler,
                                public Exchange::RequestHandler,
                                public LoginService::RequestHandler
{
public:
    void RequestError(unsigned int, unsigned int) override { ++calls; }
    void RequestTimeout(unsigned int) override { ++calls; }
    void HandleLocationGetResponse(unsigned int, std::uint16_t, std::uint64_t) override { ++calls; }
    void HandleInstanceServiceIdResponse(const std::string&) override { ++calls; }
    void HandleAvatarPositionResponse(const SPM::V3d&, const SPM::V3d&) override { ++calls; }
    void HandleReply(unsigned int, unsigned int) override { ++calls; }
    void HandleFriendList(unsigned int, const std::vector<std::uint32_t>&) override { ++calls; }
    void HandleAchievementEvent(const Achievement::AchievementData&) override { ++calls; }
    void HandleTimeout(unsigned int) override { ++calls; }
    void HandleExchange(unsigned int, const Exchange::ExchangeMsg&) override { ++calls; }
    void HandleAck(unsigned int, const Exchange::AckMsg&) override { ++calls; }
    void HandleFailed(unsigned int, const Exchange::FailedMsg&) override { ++calls; }
    void HandleMoney(const Exchange::MoneyMsg&) override { ++calls; }
    void HandleAccept() override { ++calls; }
    void HandleSucceeded(unsigned int) override { ++calls; }
    void HandleFinished() override { ++calls; }
    void HandleAddItem(const Exchange::ItemMsg&) override { ++calls; }
    void HandleRemoveItem(const Exchange::ItemMsg&) override { ++calls; }
    void HandleCancel(const Exchange::CancelMsg&) override { ++calls; }
    void HandleSetItem(const Exchange::ItemMsg&) override { ++calls; }
    void HandleLoginInfos(unsigned int, const MESSAGE::LoginService::LoginInfos&) override { ++calls; }
    void HandleMatrixInfo(unsigned int, const std::string&, const std::string&) override { ++calls; }
    void HandlePutIntoJail(unsigned int) override { ++calls; }
    void HandleRemovedFromJail() override { ++calls; }
    void HandleOnHold(unsigned int, const MESSAGE::LoginService::OnHoldInfo&) override { ++calls; }
    unsigned long calls = 0;
};

struct BoundServices
{
    BoundServices()
    {
        log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
        location.Initialize(1, &owner, &listener);
        friends.SetNetworkInterface(&owner);
        friends.SetStreamId(1);
        friends.SetListener(&listener);
        friends.RegisterHandlers();
        achievements.SetNetworkInterface(&owner);
        achievements.SetStreamId(1);
        achievements.SetListener(&listener);
        achievements.RegisterHandlers();
        exchange.Initialize(&owner, 1);
        login.Initialize(&owner, 1);
        login.Login("fuzzer", "password", "", 1, 0);
    }
    static std::string WriteLoginKey()
    {
        const std::string path = SYSTEST::MakeFuzzScratchDir("service-replies") + "/key.pb";
        std::FILE* const file = std::fopen(path.c_str(), "wb");
        if (!file)
            std::abort();
        const std::string text = MSGTEST::LoginKeys::Generate(1024).PublicKeyText();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path;
    }
    NETTEST::RecordingClientInterface owner;
    CountingServiceListener listener;
    LocationService::EndClient::Client location;
    Friend::Client friends;
    Achievement::Client achievements;
    Exchange::Client exchange{&listener};
    LoginService::LoginClient login{&listener, WriteLoginKey()};
};

BoundServices& SetupServices()
{
    static BoundServices* const bound = new BoundServices;
    return *bound;
}

} // namespace

// Byte 0: the reply type; byte 1: the stream (1 is the services') and
// whether a session correlator follows in bytes 2 to 5; the rest is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 || size > 1 << 16)
        return 0;
    BoundServices& bound = SetupServices();
    NET::Message packet = NETTEST::FuzzPacket(data, size, kServiceReplyTypes, sizeof kServiceReplyTypes);
    const std::uint32_t streamId = 1 + (data[1] & 0x03);
    bound.owner.Inject(streamId, NETTEST::LoopbackAddress(static_cast<std::uint16_t>(2000 + streamId)), packet);
    bound.owner.HandleQueuedMessages();
    // Challenges arm time-outs that no input ends; sent answers pile up too.
    bound.login.RemoveAllRequestTimers();
    bound.owner.ClearSent();
    return 0;
}
