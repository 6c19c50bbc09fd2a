// Replies of the quest, buff, training-machine and high-score services come
// from the back end: arbitrary bodies go to the reply handler of any command
// of the four callback-style clients (or to their error handler), with a call
// of that command pending under the reply's correlator.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <log4cxx/logger.h>

#include "library/dev/src/javanet/buffservice/BuffServiceClient.h"
#include "library/dev/src/javanet/highscoreservice/HighScoreServiceClient.h"
#include "library/dev/src/javanet/questservice/QuestServiceClient.h"
#include "library/dev/src/javanet/trainingmachinesservice/TrainingMachinesServiceClient.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/PacketQueue.h"

namespace {

using namespace JavaNET;

// One call a command, its callbacks counting what ran.
struct Command
{
    // The command number put into the reply. The numbers of a service may have gaps, so inputs
    // choose a command by its place in the list and not by this number.
    std::uint8_t id;
    // Makes the request with fixed arguments and returns its correlator, which the reply must
    // carry to find the pending call.
    std::function<unsigned int()> call;
};

// Owns the four clients and the callbacks given to them. The callbacks and the lambdas of
// Services() hold a pointer to this object, so it must stay at one address for as long as any of
// them can run.
struct Clients
{
    // Members are constructed in the order they are declared. Started stands first so that logging
    // is off and the network layer is initialized before the first client is built; moved below
    // the clients, it would run too late.
    struct Started
    {
        Started()
        {
            log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
            NET::Initialize();
        }
    } started;
    QuestService::QuestServiceClient quest;
    BuffService::BuffServiceClient buff;
    TrainingMachinesService::TrainingMachinesServiceClient training;
    HighScoreService::HighScoreServiceClient highScore;
    unsigned long ran = 0;

    // Makes a result callback that counts its run and ignores the value. T has to be the result
    // type of the command it is passed to.
    template <class T>
    ResultCallback<T> Count()
    {
        return [this](const T&) { ++ran; };
    }
    EmptyResultCallback Done()
    {
        return [this] { ++ran; };
    }
    ErrorCallback Error()
    {
        return [this](int, int, const std::string&) { ++ran; };
    }

    // Gives the four unrelated client types one shape, so the fuzz function can treat them alike.
    // The proxy pointer is borrowed from the client, which has to outlive this record.
    struct Service
    {
        Client* proxy;
        std::function<bool(unsigned int)> pending;
        // Ends a pending call by reporting a time-out for its correlator.
        std::function<void(unsigned int)> drop;
        std::vector<Command> commands;
    };

    // Lists the services in the order byte 0 selects them: 0 quest, 1 buff, 2 training machines, 3
    // high score. Reordering them, or the commands inside one, changes what an already stored
    // input means.
    std::vector<Service> Services()
    {
        using QuestService::ComboQuestState;
        using QuestService::Quest;
        using QuestService::QuestWithObjectives;
        using QuestService::UnifiedReward;
        // The command lambdas capture by value because e and t are locals of this function;
        // references to them would dangle once it returns. The clients are reached through the
        // captured this.
        const ErrorCallback e = Error();
        const TimeoutCallback t;
        std::vector<Service> services;
        // Twenty commands whose numbers skip some values. The second entry is command 5, so an
        // input whose byte 1 is 1 answers AddQuestToAvatar.
        services.push_back({quest.GetService(), [this](unsigned int c) { return quest.IsPending(c); },
                            [this](unsigned int c) { quest.HandleTimeout(c); },
                            {
                                {1, [=] { return quest.GetQuest(1, Count<Quest>(), e, t); }},
                                {5, [=] { return quest.AddQuestToAvatar(1, 2, Count<std::int32_t>(), e, t); }},
                                {6, [=] { return quest.RemoveUnderwayQuestFromAvatar(1, 2, Done(), e, t); }},
                                {7, [=] { return quest.ValidateObjective(1, 2, Done(), e, t); }},
                                {8, [=] { return quest.UnvalidateObjective(1, 2, Done(), e, t); }},
                                {9, [=] { return quest.IncrementObjective(1, 2, Done(), e, t); }},
                                {10, [=] { return quest.DecrementObjective(1, 2, Done(), e, t); }},
                                {11, [=] { return quest.ValidateQuest(1, 2, Count<std::vector<UnifiedReward>>(), e, t); }},
                                {12, [=] { return quest.HasQuestPrerequisitesBeenCompleted(1, 2, Count<bool>(), e, t); }},
                                {13, [=] { return quest.HasAllQuestObjectivesBeenCompleted(1, 2, Count<bool>(), e, t); }},
                                {16, [=] { return quest.GetAvatarQuests(1, Count<std::vector<QuestWithObjectives>>(), e, t); }},
                                {18, [=] { return quest.AddQuestFromQuestPoolToAvatar(1, 2, Count<std::int32_t>(), e, t); }},
                                {19, [=] { return quest.GetQuestIdsByQuestPoolIdsForToday(
                                               {1}, Count<std::map<std::int32_t, std::int32_t>>(), e, t); }},
                                {20, [=] { return quest.HaveQuestsPrerequisitesBeenCompleted(
                                               1, {2}, Count<std::map<std::int32_t, bool>>(), e, t); }},
                                {21, [=] { return quest.GetAvatarComboQuests(1, Count<std::vector<ComboQuestState>>(), e, t); }},
                                {23, [=] { return quest.IsPoolAvailableForAvatar(1, 2, Count<bool>(), e, t); }},
                                {24, [=] { return quest.GetQuestRewardsForAvatar(1, 2, Count<std::vector<UnifiedReward>>(), e, t); }},
                                {25, [=] { return quest.MarkAsActive(1, 2, Done(), e, t); }},
                                {26, [=] { return quest.UnmarkActive(1, 2, Done(), e, t); }},
                                {27, [=] { return quest.GetQuestIdFromQuestPoolId(1, 2, Count<std::int32_t>(), e, t); }},
                            }});
        using BuffService::Buff;
        services.push_back({buff.GetService(), [this](unsigned int c) { return buff.IsPending(c); },
                            [this](unsigned int c) { buff.HandleTimeout(c); },
                            {
                                {1, [=] { return buff.GetAllAvatarBuffs(1, Count<std::vector<Buff>>(), e, t); }},
                                {2, [=] { return buff.GetAvatarCharacsPercentageGainForActivity(1, 2, Count<std::int32_t>(), e, t); }},
                                {3, [=] { return buff.UseBuffItem(1, 2, Done(), e, t); }},
                                {4, [=] { return buff.UseBoostItem(1, 2, Done(), e, t); }},
                                {5, [=] { return buff.GetMaxPercentageGains(Count<std::vector<std::int32_t>>(), e, t); }},
                                {6, [=] { return buff.GetNonExpiredBuffsOverridedByBuffItem(1, 2, Count<std::vector<Buff>>(), e, t); }},
                                {7, [=] { return buff.GetNonExpiredBuffsOverridedByBoostItem(1, 2, Count<std::vector<Buff>>(), e, t); }},
                            }});
        using TrainingMachinesService::TrainingGauges;
        using TrainingMachinesService::TrainingGaugesWithRewards;
        // The numbers start at 0 here, unlike in the other three services. With three commands,
        // byte 1 is taken modulo 4, and a remainder of 3 gives the error reply.
        services.push_back({training.GetService(), [this](unsigned int c) { return training.IsPending(c); },
                            [this](unsigned int c) { training.HandleTimeout(c); },
                            {
                                {0, [=] { return training.GetResetHoursInSeconds(Count<std::vector<std::int64_t>>(), e, t); }},
                                {1, [=] { return training.IncrementGauges(1, {{2, 0.5f}}, Count<TrainingGaugesWithRewards>(), e, t); }},
                                {2, [=] { return training.GetTrainingGauges(1, Count<TrainingGauges>(), e, t); }},
                            }});
        using HighScoreService::HighScore;
        using HighScoreService::ScoreInfo;
        services.push_back({highScore.GetService(), [this](unsigned int c) { return highScore.IsPending(c); },
                            [this](unsigned int c) { highScore.HandleTimeout(c); },
                            {
                                {1, [=] { return highScore.SendLapScore(1, 2, "a", "b", 3, {4}, Count<ScoreInfo>(), e, t); }},
                                {2, [=] { return highScore.SendMapScore(1, 2, "a", "b", 3, {4}, Count<ScoreInfo>(), e, t); }},
                                {3, [=] { return highScore.GetPersonalAndGameHighScores(1, 2, "a", "b", Count<std::vector<std::int32_t>>(), e, t); }},
                                {4, [=] { return highScore.GetBestAvatarNames(1, "a", "b", Count<std::vector<std::string>>(), e, t); }},
                                {5, [=] { return highScore.GetGameHighScoresForMap(1, 2, 3, Count<std::vector<HighScore>>(), e, t); }},
                                {6, [=] { return highScore.GetHighScoresForAllMaps(1, 2, Count<std::vector<HighScore>>(), e, t); }},
                                {7, [=] { return highScore.SendGameMapScore(1, 2, "a", "b", "c", 3, {4}, Count<ScoreInfo>(), e, t); }},
                            }});
        return services;
    }
};

// Holds everything that lasts from one input to the next, built once by GetSetup.
struct Setup
{
    Setup()
    {
        // The direct transport keeps its last 1024 requests: filled up front,
        // one run then frees as much as it takes, and no run looks like a leak.
        for (Clients::Service& service : services) {
            // 1100 rounds are more than the 1024 requests kept, so the store is full before the
            // first input runs. Each call is dropped at once, so none of them stays pending.
            for (int i = 0; i < 1100; ++i) {
                const unsigned int correlator = service.commands[0].call();
                service.drop(correlator);
            }
            // The same step ends every run, so the first input starts out like the later ones.
            service.proxy->GetRequestManager().ForgetStream(0);
        }
    }

    // Must stay ahead of services, whose initializer calls into it.
    Clients clients;
    std::vector<Clients::Service> services = clients.Services();
};

// Built on the first input and never deleted, so no client is torn down at exit. The static
// pointer keeps the object reachable, so a leak checker does not report it.
Setup& GetSetup()
{
    static Setup* const setup = new Setup;
    return *setup;
}

} // namespace

// Byte 0: the service (low two bits); byte 1: the command, counted in the
// service's commands, one past the last being the error reply 255; the rest
// is the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Two bytes are needed for the choices. The shift binds tighter than the comparison, so inputs
    // of up to 65536 bytes pass, which leaves at most 65534 for the body.
    if (size < 2 || size > 1 << 16)
        return 0;
    Setup& setup = GetSetup();
    // The mask gives 0 to 3, exactly the indexes of the four services; a fifth would need a wider
    // mask.
    Clients::Service& service = setup.services[data[0] & 3];
    // The extra value stands for the error reply. For the quest service the remainder is taken by
    // 21: byte 19 picks the last command, 20 the error reply and 21 the first command again.
    const std::size_t index = data[1] % (service.commands.size() + 1);
    // An error reply has no command of its own in the list, so the first one is called to give it
    // a pending call to meet.
    const Command& filed = service.commands[index < service.commands.size() ? index : 0];
    // The call comes before the reply is built because the reply needs its correlator.
    const unsigned int correlator = filed.call();
    const std::uint8_t command = index < service.commands.size() ? filed.id : 255;

    NET::Message message;
    message.Create();
    // The body is everything after the two choice bytes and may be empty.
    message.GetApplicationLayer().AddMessage(
        command, NET::Data(static_cast<unsigned int>(size - 2), reinterpret_cast<const char*>(data + 2)));
    // Without the correlator of the call just made, the reply would not belong to a pending
    // request.
    message.GetSessionLayer().SetCorrelator(correlator);
    // Puts the message straight into the proxy's packet queue, so no socket is involved; the
    // Update that follows lets the proxy work on it within this run.
    service.proxy->GetNetworkInterface().GetPacketQueue()->Push(0, NET::RefCountedMessage(message, 0), 0);
    service.proxy->Update();

    // An error reply that did not decode leaves the call pending: end it here.
    if (service.pending(correlator))
        service.drop(correlator);
    // Runs whether the reply was decoded or the call had to be dropped, so that nothing of this
    // run is carried into the next.
    service.proxy->GetRequestManager().ForgetStream(0);
    return 0;
}
