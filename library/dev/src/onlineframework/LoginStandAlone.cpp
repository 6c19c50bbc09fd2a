#include "library/dev/src/onlineframework/LoginStandAlone.h"

#include <algorithm>
#include <chrono>

#include "library/dev/src/net/ClientNetworkInterface.h"
#include "library/dev/src/net/NetworkInterfaceManager.h"
#include "library/dev/src/onlineframework/OFWLog.h"
#include "library/dev/src/sys/Scrambler.h"

namespace OnlineFramework {

LoginStandAlone::LoginStandAlone(AvatarSink sink) : loginClient(this), avatarSink(std::move(sink))
{
}

LoginStandAlone::~LoginStandAlone() = default;

void LoginStandAlone::Connect(NET::ClientNetworkInterface* networkInterface_, std::uint32_t streamId)
{
    if (streamId == 0 || connected || !networkInterface_)
        return;
    networkInterface = networkInterface_;
    loginClient.Initialize(networkInterface, streamId);
    loginClient.SetRequestTimeout(kRequestTimeout);
    connected = true;
}

void LoginStandAlone::RequestError(unsigned int correlator, unsigned int code)
{
    Record(correlator, static_cast<int>(code));
}

void LoginStandAlone::RequestTimeout(unsigned int correlator)
{
    Record(correlator, kCodeTimeout);
}

void LoginStandAlone::HandleLoginInfos(unsigned int correlator, const MESSAGE::LoginService::LoginInfos& infos)
{
    Record(correlator, 0);
    for (const auto& entry : infos.avatars)
        avatars.insert(entry);
}

void LoginStandAlone::Record(unsigned int correlator, int code)
{
    // The first answer of a request holds.
    results.emplace(correlator, code);
}

void LoginStandAlone::PumpOnce(const ACE_Time_Value& bound)
{
    if (pump)
        pump(bound);
    else
        NET::NetworkInterfaceManager::GetInstance()->HandleEvents(bound);
}

int LoginStandAlone::WaitForAnswer(unsigned int correlator)
{
    // Nothing was sent: no answer will come.
    if (correlator == 0)
        return kCodeNotConnected;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const auto found = results.find(correlator);
        if (found != results.end())
            return found->second;
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (static_cast<std::uint64_t>(elapsed) >= waitLimit)
            return kCodeTimeout;
        const std::uint64_t left = waitLimit - static_cast<std::uint64_t>(elapsed);
        ACE_Time_Value bound;
        bound.msec(static_cast<long>(std::min<std::uint64_t>(left, 1000)));
        PumpOnce(bound);
    }
}

bool LoginStandAlone::Authenticate(const LoginInfo& info)
{
    if (!connected) {
        SYS_LOG_ERROR(GetLogger(), "LoginStandAlone", "Call LoginStandAlone::Connect with valid streamId before Authenticate");
        return false;
    }
    std::u16string widened(info.password.begin(), info.password.end());
    for (char16_t& unit : widened)
        unit = static_cast<char16_t>(static_cast<unsigned char>(unit));
    std::string scrambled = SYS::ScrambleText(widened);
    std::fill(widened.begin(), widened.end(), u'\0');
    const unsigned int loginCorrelator = loginClient.Login(info.account, scrambled, std::string(), 0, 0);
    std::fill(scrambled.begin(), scrambled.end(), '\0');
    const int loginCode = WaitForAnswer(loginCorrelator);
    if (loginCode != 0) {
        SYS_LOG_ERROR(GetLogger(), "LoginStandAlone", "Authentication failed Code[%d]", loginCode);
        return false;
    }
    const int selectCode = WaitForAnswer(loginClient.SelectAvatar(info.avatar));
    if (selectCode != 0) {
        SYS_LOG_ERROR(GetLogger(), "LoginStandAlone", "SetAvatar failed Code[%d]", selectCode);
        return false;
    }
    for (const char* service : {"JPX", "AVA", "NOT", "GRP", "NPC", "INV", "MEW", "FRI", "ACH", "SSc", "SSd", "SSj",
                                "SSl", "SSr", "SSw"})
        loginClient.RegisterToService(service);
    if (avatarSink)
        avatarSink(info.avatar);
    PumpOnce(ACE_Time_Value(1));
    PumpOnce(ACE_Time_Value(1));
    return true;
}

} // namespace OnlineFramework
