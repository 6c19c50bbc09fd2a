// The replies of the experience, quest, buff, training-machine and high-score
// services: each body goes straight to its handler and the listener writes
// down what it was handed.
#include <sstream>
#include <string>
#include <vector>

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include "javanet/BuffService.h"
#include "javanet/ExperienceService.h"
#include "javanet/HighScoreService.h"
#include "javanet/QuestService.h"
#include "library/dev/src/javanet/RequestManager.h"
#include "javanet/TrainingMachinesService.h"
#include "library/dev/src/javanet/experienceservice/ExperienceBonusType.h"
#include "library/dev/src/javanet/questservice/QuestServiceClient.h"
#include "library/dev/src/javanet/questservice/UnifiedRewardType.h"
#include "library/dev/src/javanet/testing/FakeBackEnd.h"
#include "library/dev/src/javanet/tests/support/RecordingListener.h"
#include "library/dev/src/javanet/testing/TestNetwork.h"

namespace {

using namespace JavaNET;

template <class Listener>
class Recorder : public Listener
{
public:
    void HandleError(unsigned int c, int category, int code, const std::string& text) override
    {
        Add(c) << "error " << category << " " << code << " " << text;
    }
    void HandleTimeout(unsigned int c) override { Add(c) << "timeout"; }

    std::vector<std::string> events;

protected:
    // One event, closed by the next call.
    std::ostringstream& Add(unsigned int c)
    {
        Flush();
        line.str("");
        line << c << " ";
        open = true;
        return line;
    }

public:
    void Flush()
    {
        if (open)
            events.push_back(line.str());
        open = false;
    }

private:
    std::ostringstream line;
    bool open = false;
};

std::string Detail(const ExperienceService::ExperienceDetail& d)
{
    std::ostringstream out;
    out << d.initialLevel << "/" << d.initialXP << "/" << d.givenXP << " bonus";
    for (const auto& b : d.bonus)
        out << " " << static_cast<int>(b.type) << ":" << b.xpBoost << ":" << b.hasBeenGiven;
    out << " table";
    for (const auto& [key, value] : d.XPTable)
        out << " " << key << "=" << value;
    return out.str();
}

class ExperienceRecorder : public Recorder<ExperienceService::ExperienceServiceResponseHandler>
{
public:
    void Learn(unsigned int c, const ExperienceService::LearnResult& r) override
    {
        auto& out = Add(c) << "learn " << r.characteristics.size() << " characteristics";
        for (const auto& [key, detail] : r.domains)
            out << ", domain " << key << " " << Detail(detail);
    }
    void SetCharacteristicValues(unsigned int c) override { Add(c) << "set"; }
    void ChangeCharacteristicsLevel(unsigned int c, const std::vector<ExperienceService::Characteristic>& r) override
    {
        Add(c) << "change " << r.size();
    }
    void GetAvatarProgressionByActivity(unsigned int c, const ExperienceService::Progression& p) override
    {
        Add(c) << "progression " << p.domainId << " " << p.avatarId << " " << p.level << " " << p.progression << " "
               << p.experiencePoints << " " << p.remainingPoints;
    }
    void GetExperienceTablesForAllActivities(unsigned int c,
                                             const std::map<std::int32_t, std::vector<std::int32_t>>& r) override
    {
        auto& out = Add(c) << "tables";
        for (const auto& [key, table] : r) {
            out << " " << key << ":[";
            for (const std::int32_t v : table)
                out << " " << v;
            out << " ]";
        }
    }
};

class QuestRecorder : public Recorder<QuestService::QuestServiceResponseHandler>
{
public:
    void GetQuest(unsigned int c, const QuestService::Quest& q) override
    {
        auto& out = Add(c) << "quest " << q.id << " details " << q.details.size();
        for (const auto& d : q.details)
            out << " " << d.id << "/" << static_cast<int>(d.type) << "/" << d.number << "/" << d.value << "/" << d.text;
    }
    void ValidateQuest(unsigned int c, const std::vector<QuestService::UnifiedReward>& r) override
    {
        auto& out = Add(c) << "rewards";
        for (const auto& reward : r) {
            const char* name = QuestService::UnifiedRewardTypeToString(reward.Type);
            out << " " << reward.Icon << "/" << reward.Quantity << "/" << static_cast<int>(reward.Type) << "/"
                << (name ? name : "-") << "/" << reward.TranslationKey << "/" << reward.typeId << "/"
                << reward.characteristics.size() << "/" << reward.domains.size();
        }
    }
    void GetQuestIdsByQuestPoolIdsForToday(unsigned int c, const std::map<std::int32_t, std::int32_t>& r) override
    {
        auto& out = Add(c) << "pools";
        for (const auto& [pool, quest] : r)
            out << " " << pool << "=" << quest;
    }
    void GetAvatarComboQuests(unsigned int c, const std::vector<QuestService::ComboQuestState>& r) override
    {
        Add(c) << "combo " << r.size();
    }
    void MarkAsActive(unsigned int c) override { Add(c) << "active"; }
};

class BuffRecorder : public Recorder<BuffService::BuffServiceResponseHandler>
{
public:
    void GetAllAvatarBuffs(unsigned int c, const std::vector<BuffService::Buff>& r) override
    {
        auto& out = Add(c) << "buffs " << r.size();
        for (const auto& b : r)
            out << " " << b.Id << "/" << b.TypeId << "/" << b.TypeCode << "/" << b.AvatarId << "/"
                << static_cast<int>(b.BuffOrigin) << "/" << b.GoodTypeCode << "/" << b.DurationLeft << "/" << b.extra;
    }
    void UseBoostItem(unsigned int c) override { Add(c) << "boost"; }
    void GetMaxPercentageGains(unsigned int c, const std::vector<std::int32_t>& r) override
    {
        auto& out = Add(c) << "gains";
        for (const std::int32_t v : r)
            out << " " << v;
    }
};

class TrainingRecorder : public Recorder<TrainingMachinesService::TrainingMachinesServiceResponseHandler>
{
public:
    void GetResetHoursInSeconds(unsigned int c, const std::vector<std::int64_t>& r) override
    {
        auto& out = Add(c) << "hours";
        for (const std::int64_t v : r)
            out << " " << v;
    }
    void IncrementGauges(unsigned int c, const TrainingMachinesService::TrainingGaugesWithRewards& r) override
    {
        auto& out = Add(c) << "increment " << r.SecondsBeforeReset;
        for (const auto& [id, value] : r.GaugeValues)
            out << " " << id << "=" << value;
        out << " rewards " << r.rewards.size();
        for (const auto& reward : r.rewards)
            out << " " << static_cast<int>(reward.kind) << "/" << reward.text << "/" << reward.reference;
    }
    void GetTrainingGauges(unsigned int c, const TrainingMachinesService::TrainingGauges& r) override
    {
        Add(c) << "gauges " << r.SecondsBeforeReset << " " << r.GaugeValues.size();
    }
};

class ScoreRecorder : public Recorder<HighScoreService::HighScoreServiceResponseHandler>
{
public:
    void SendLapScore(unsigned int c, const HighScoreService::ScoreInfo& r) override { Add(c) << "lap " << r.scoreType; }
    void GetPersonalAndGameHighScores(unsigned int c, const std::vector<std::int32_t>& r) override
    {
        auto& out = Add(c) << "scores";
        for (const std::int32_t v : r)
            out << " " << v;
    }
    void GetBestAvatarNames(unsigned int c, const std::vector<std::string>& r) override
    {
        Add(c) << "names " << r.size();
    }
    void GetGameHighScoresForMap(unsigned int c, const std::vector<HighScoreService::HighScore>& r) override
    {
        auto& out = Add(c) << "map";
        for (const auto& h : r)
            out << " " << h.firstNumber << "/" << h.longValue << "/" << h.firstText << "/" << h.secondNumber << "/"
                << h.secondText << "/" << h.flag;
    }
};

struct Case
{
    const char* what;
    std::uint8_t command;
    const char* hex;
    const char* expected;
};

class ProgressRepliesTest : private JAVANETTEST::NetworkStarted, public ::testing::Test
{
protected:
    template <class Proxy, class R>
    void Run(Proxy& proxy, R& recorder, const std::vector<Case>& cases)
    {
        unsigned int c = 1;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            recorder.events.clear();
            NET::MessageHandler* const handler = proxy.GetNetworkInterface().GetMessageHandler(k.command);
            ASSERT_NE(handler, nullptr);
            proxy.GetRequestManager().Issue(c, k.command);
            handler->HandleMessage(0, JAVANETTEST::Reply(Proxy::kServiceCode, c, k.command, k.hex));
            recorder.Flush();
            EXPECT_EQ(recorder.events, std::vector<std::string>{std::to_string(c) + " " + k.expected});
            ++c;
        }
    }
};

TEST_F(ProgressRepliesTest, ExperienceReplies)
{
    ExperienceRecorder recorder;
    ExperienceService::ExperienceService proxy(recorder);
    const std::string element = "01000000 01000000 02000000 03000000 04000000 05000000 06000000 00000000 ";
    const std::string change = "00000000 02000000 " + element + "000000000000F03F " + element + "00000000";
    Run(proxy, recorder,
        {
            {"empty characteristics, one domain, key 3 twice, bonus type 7", 0,
             "00000000 00000000 01000000 02000000 01000000 02000000 03000000 01000000 07000000 05000000 01000000 "
             "02000000 03000000 0A000000 03000000 0B000000",
             "learn 0 characteristics, domain 2 1/2/3 bonus 7:5:1 table 3=10"},
            {"set with an empty body", 1, "", "set"},
            {"second characteristic ends inside its double", 2, change.c_str(), "error 0 2 Read Failed: double"},
            {"one characteristic", 2, ("00000000 01000000 " + element + "000000000000F03F").c_str(), "change 1"},
            {"progression", 3, "00000000 01000000 02000000 03000000 04000000 05000000 06000000",
             "progression 1 2 3 4 5 6"},
            {"progression ends after level", 3, "00000000 01000000 02000000 03000000",
             "error 0 2 Read Failed: S32"},
            {"second table empty", 4, "00000000 02000000 01000000 02000000 05000000 06000000 02000000 00000000",
             "tables 1:[ 5 6 ] 2:[ ]"},
            {"no version", 4, "0000", "error 0 2 Read Failed: Version not found"},
        });
    EXPECT_STREQ(ExperienceService::ExperienceBonusTypeToString(ExperienceService::ExperienceBonusType::BUFF_ITEM),
                 "BUFF_ITEM");
    EXPECT_STREQ(ExperienceService::ExperienceBonusTypeToString(ExperienceService::ExperienceBonusType::SCHEDULED),
                 "SCHEDULED");
    EXPECT_EQ(ExperienceService::ExperienceBonusTypeToString(static_cast<ExperienceService::ExperienceBonusType>(7)),
              nullptr);
}

TEST_F(ProgressRepliesTest, QuestReplies)
{
    QuestRecorder recorder;
    QuestService::QuestService proxy(recorder);
    Run(proxy, recorder,
        {
            {"id 4, no details", 1, "00000000 04000000 00000000", "quest 4 details 0"},
            {"one detail", 1, "00000000 04000000 01000000 05000000 02000000 03000000 000000000000F83F 02000000 6869",
             "quest 4 details 1 5/2/3/1.5/hi"},
            {"detail ends inside its type", 1, "00000000 04000000 01000000 05000000 0200",
             "error 0 2 Read Failed: S32"},
            {"reward types 16 and 17", 11,
             "00000000 02000000 01000000 61000000 02000000 10000000 00000000 00000000 0900000000000000 00000000 "
             "00000000 00000000 03000000 11000000 00000000 0A00000000000000 00000000 00000000",
             "rewards a/2/16/INVALID//9/0/0 /3/17/-//10/0/0"},
            {"reward ends inside its type", 11, "00000000 01000000 00000000 02000000 1000",
             "error 0 2 Read Failed: std::string"},
            {"two entries for one pool", 19, "00000000 02000000 03000000 07000000 03000000 08000000", "pools 3=7"},
            {"combo state ends after its third long", 21, "00000000 01000000 01000000 02000000 03000000",
             "error 0 2 Read Failed: S32"},
            {"MarkAsActive with any body", 25, "ff", "active"},
        });
    EXPECT_STREQ(QuestService::UnifiedRewardTypeToString(QuestService::UnifiedRewardType::ACTION_POINTS),
                 "ACTION_POINTS");
    EXPECT_EQ(QuestService::UnifiedRewardTypeToString(static_cast<QuestService::UnifiedRewardType>(-1)), nullptr);
}

TEST_F(ProgressRepliesTest, BuffReplies)
{
    BuffRecorder recorder;
    BuffService::BuffService proxy(recorder);
    Run(proxy, recorder,
        {
            {"count 0", 1, "00000000 00000000", "buffs 0"},
            {"one buff", 1,
             "00000000 01000000 0100000000000000 0200000000000000 01000000 78000000 05000000 03000000 00000000 "
             "00000000 00000000 00000000 00000000 00000000 00000000 07000000 0800000000000000",
             "buffs 1 1/2/x/5/3//7/8"},
            {"ends inside BuffOrigin", 1,
             "00000000 01000000 0100000000000000 0200000000000000 00000000 05000000 0300",
             "error 0 2 Read Failed: std::string"},
            {"gains in order", 5, "00000000 03000000 0A000000 14000000 1E000000", "gains 10 20 30"},
            {"UseBoostItem with any body", 4, "1234", "boost"},
        });
}

TEST_F(ProgressRepliesTest, TrainingReplies)
{
    TrainingRecorder recorder;
    TrainingMachinesService::TrainingMachinesService proxy(recorder);
    Run(proxy, recorder,
        {
            {"no gauges", 2, "00000000 00000000 1027000000000000 00000000", "gauges 10000 0"},
            {"no rewards", 1, "00000000 00000000 0500000000000000 01000000 04000000 0000003F 00000000",
             "increment 5 4=0.5 rewards 0"},
            {"one item reward", 1,
             "00000000 00000000 0500000000000000 00000000 01000000 02000000 01000000 79000000 03000000 "
             "0900000000000000 04000000 00000000 00000000",
             "increment 5 rewards 1 2/y/9"},
            {"ends inside a reward's kind", 1, "00000000 00000000 0500000000000000 00000000 01000000 0200",
             "error 0 2 Read Failed: std::string"},
            {"reset hours in order", 0, "00000000 02000000 0000000000000000 C0A8000000000000", "hours 0 43200"},
        });
}

TEST_F(ProgressRepliesTest, HighScoreReplies)
{
    ScoreRecorder recorder;
    HighScoreService::HighScoreService proxy(recorder);
    Run(proxy, recorder,
        {
            {"lap score ends after the booleans", 1, "00000000 010001", "error 0 2 Read Failed: S32"},
            {"no names", 4, "00000000 00000000", "names 0"},
            {"two scores", 3, "00000000 02000000 05000000 06000000", "scores 5 6"},
            {"one high score", 5,
             "00000000 01000000 04000000 00000000 0500000000000000 01000000 61000000 06000000 01000000 62 01",
             "map 4/5/a/6/b/1"},
        });
}

} // namespace

namespace {

// The callback-style quest client over the direct transport to the fake back end.
TEST(QuestEndToEndTest, GetQuestReachesItsResultCallbackThroughTheDirectTransport)
{
    JAVANETTEST::StartNetwork();
    JavaNET::Testing::FakeBackEnd backEnd;
    backEnd.SetAnswer("QLB", 1, JavaNET::Testing::BackEndAnswer::Reply(
                                    std::string("\0\0\0\0\x07\0\0\0\0\0\0\0", 12)));
    JavaNET::QuestService::QuestServiceClient quest;
    quest.GetService()->SetJavaConnectionParameters("127.0.0.1", backEnd.GetPort(), "/net/perform", 3, false,
                                                    ACE_INET_Addr(), false);
    std::vector<std::string> events;
    const unsigned int correlator = quest.GetQuest(
        7,
        [&](const JavaNET::QuestService::Quest& q) {
            events.push_back("quest " + std::to_string(q.id) + " details " + std::to_string(q.details.size()));
        },
        [&](int category, int code, const std::string& text) {
            events.push_back("error " + std::to_string(category) + " " + std::to_string(code) + " " + text);
        },
        [&] { events.push_back("timeout"); });
    EXPECT_EQ(correlator, 1u);
    ASSERT_TRUE(JAVANETTEST::PumpUntil(*quest.GetService(), [&] { return !events.empty(); }));
    EXPECT_EQ(events, std::vector<std::string>{"quest 7 details 0"});
    ASSERT_EQ(backEnd.CountRequests(), 1u);
    EXPECT_EQ(backEnd.GetRequests()[0].correlator, 1u);
    EXPECT_EQ(JAVANETTEST::Hex(backEnd.GetRequests()[0].body), "00 00 00 00 07 00 00 00");
}

} // namespace
