// A ValidateQuest reply of 100 rewards through the reply-handler frame
// (settling, decoding, listener) beside raw ACE_InputCDR reads of the same
// fields, and SendLapScore bodies against raw ACE_OutputCDR writes (ratio raw
// time over ours: must stay at 0.9 or more).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>
#include <log4cxx/logger.h>

#include "javanet/HighScoreService.h"
#include "javanet/QuestService.h"
#include "library/dev/src/net/Message.h"
#include "library/dev/src/javanet/bench/DecodeComparison.h"
#include "library/dev/src/net/Network.h"
#include "library/dev/src/net/Serializer.h"

namespace {

using JAVANETBENCH::CompareDecodes;
using JAVANETBENCH::TimeDecodes;

using JavaNET::QuestService::UnifiedReward;
using JavaNET::ExperienceService::ExperienceDetail;

class RewardsListener : public JavaNET::QuestService::QuestServiceResponseHandler
{
public:
    void HandleError(unsigned int, int, int, const std::string&) override { ++errors; }
    void HandleTimeout(unsigned int) override { ++errors; }
    // Overwrites the count instead of adding to it, so after several rounds it still holds the
    // size of the latest reply, 100 for the body built here. A reply that ends in an error or a
    // time-out leaves the old count standing and shows up in errors.
    void ValidateQuest(unsigned int, const std::vector<UnifiedReward>& result) override { count = result.size(); }
    std::size_t count = 0;
    int errors = 0;
};

// Builds the body with the project's own serializer, so the frame and the raw reader are given the
// same bytes. Each reward carries one characteristic and one domain, and each of those holds one
// bonus and three XP rows, so the nested containers weigh in the timing as well as the flat
// fields.
NET::Data MakeRewards()
{
    std::vector<UnifiedReward> rewards(100);
    for (int i = 0; i < 100; ++i) {
        UnifiedReward& r = rewards[i];
        r.Icon = "icon-" + std::to_string(1000 + i);
        r.Quantity = i;
        // The remainder keeps the enum value between 0 and 16: reward 20 gets type 3.
        r.Type = static_cast<JavaNET::QuestService::UnifiedRewardType>(i % 17);
        r.TranslationKey = "reward.key." + std::to_string(i);
        // The LL suffix makes the product 64 bits wide. The last reward gets 99 * 1000000007 =
        // 99000000693, which would overflow a 32-bit int.
        r.typeId = 1000000007LL * i;
        ExperienceDetail detail;
        detail.initialLevel = 3;
        detail.initialXP = 200;
        detail.givenXP = 50;
        detail.bonus.resize(1);
        detail.XPTable = {{1, 100}, {2, 300}, {3, 600}};
        r.characteristics[i] = detail;
        r.domains[i + 1] = detail;
    }
    NET::Data body;
    NET::Serializer::ToData(rewards, body);
    return body;
}

// Reads a string as a ulong length followed by that many bytes, with no terminator: "icon-1000" is
// a 9 and nine characters. Returns false when the stream runs short.
bool RawString(ACE_InputCDR& in, std::string& text)
{
    ACE_CDR::ULong length = 0;
    // By now in.length() is what remains after the length field. Checking against it before the
    // resize stops a corrupt length from asking for a huge allocation.
    if (!in.read_ulong(length) || length > in.length())
        return false;
    text.resize(length);
    // An empty string has no bytes to fetch, so the array read is skipped and the result is still
    // a success.
    return !length || in.read_char_array(&text[0], length);
}

// Reads one map of details: an entry count, then for each entry the key, three longs, the bonus
// sequence and the XP table. The counts are not checked up front; a count that is too large ends
// at the first read that finds no bytes, and the containers grow only by what was really read.
bool RawDetails(ACE_InputCDR& in, std::map<std::int32_t, ExperienceDetail>& out)
{
    ACE_CDR::ULong entries = 0;
    if (!in.read_ulong(entries))
        return false;
    for (ACE_CDR::ULong e = 0; e < entries; ++e) {
        ACE_CDR::Long key = 0;
        ExperienceDetail d;
        ACE_CDR::ULong count = 0;
        if (!in.read_long(key) || !in.read_long(d.initialLevel) || !in.read_long(d.initialXP) ||
            !in.read_long(d.givenXP) || !in.read_ulong(count))
            return false;
        for (ACE_CDR::ULong b = 0; b < count; ++b) {
            JavaNET::ExperienceService::ExperienceBonus bonus;
            ACE_CDR::Long type = 0;
            ACE_CDR::Boolean given = false;
            if (!in.read_long(type) || !in.read_long(bonus.xpBoost) || !in.read_boolean(given))
                return false;
            bonus.type = static_cast<JavaNET::ExperienceService::ExperienceBonusType>(type);
            bonus.hasBeenGiven = given;
            d.bonus.push_back(bonus);
        }
        // The same variable now takes the number of XP rows; the bonus loop is done with its old
        // value.
        if (!in.read_ulong(count))
            return false;
        for (ACE_CDR::ULong t = 0; t < count; ++t) {
            ACE_CDR::Long k = 0;
            ACE_CDR::Long v = 0;
            if (!in.read_long(k) || !in.read_long(v))
                return false;
            d.XPTable.emplace(k, v);
        }
        // emplace keeps the first entry when a key comes twice, and the later one is dropped.
        out.emplace(key, std::move(d));
    }
    return true;
}

// Decodes the whole body with ACE's readers. The order of the reads is the wire layout, so a field
// added to UnifiedReward has to be read here at the same place the serializer writes it. On a
// short read it returns false, and out keeps the rewards finished before it.
bool RawRewards(const NET::Data& body, std::vector<UnifiedReward>& out)
{
    ACE_InputCDR in(body.GetBytes(), body.GetSize(), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, 1, 2);
    // The body opens with a ulong ahead of the count. Its value is not looked at, but it must be
    // consumed or the count would be read from the wrong place.
    ACE_CDR::ULong version = 0;
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(version) || !in.read_ulong(count))
        return false;
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        UnifiedReward r;
        // The enum and the 64-bit id are read into locals of ACE's own types and converted only
        // after the whole chain of reads has succeeded.
        ACE_CDR::Long type = 0;
        ACE_CDR::LongLong typeId = 0;
        if (!RawString(in, r.Icon) || !in.read_long(r.Quantity) || !in.read_long(type) ||
            !RawString(in, r.TranslationKey) || !in.read_longlong(typeId) || !RawDetails(in, r.characteristics) ||
            !RawDetails(in, r.domains))
            return false;
        r.Type = static_cast<JavaNET::QuestService::UnifiedRewardType>(type);
        r.typeId = typeId;
        out.push_back(std::move(r));
    }
    return true;
}

void ValidateQuestDecodeVersusRawCdr(benchmark::State& state)
{
    NET::Initialize();
    // Keeps messages below WARN out of the run, so that logging does not count as decoding time.
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getWarn());
    RewardsListener listener;
    JavaNET::QuestService::QuestService quest(listener);
    // 11 is the command number of ValidateQuest, and 100 is the number of rewards MakeRewards puts
    // in the body; the two must change together with it.
    CompareDecodes(state, "ValidateQuest of 100 rewards", listener, quest, 11, MakeRewards(), 100,
                   [](const NET::Data& body) {
                       // A new vector for each call makes the raw side pay for its allocations
                       // every time, instead of reusing memory from the round before.
                       std::vector<UnifiedReward> rewards;
                       const bool read = RawRewards(body, rewards);
                       benchmark::DoNotOptimize(rewards.data());
                       return read;
                   });
}
BENCHMARK(ValidateQuestDecodeVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

// Each side keeps its fastest sample over all iterations, which filters out rounds disturbed by
// other work on the machine. Both sides build and release their body inside the timed code.
void SendLapScoreWriteVersusRawCdr(benchmark::State& state)
{
    JavaNET::HighScoreService::SendLapScoreRequest request;
    request.first = 7;
    request.second = 3;
    request.third = "lap-score-kind..";
    request.fourth = "map-code-name...";
    request.fifth = 12345;
    for (int i = 0; i < 100; ++i)
        request.sixth.push_back(1000000007LL * i);
    std::size_t sizes = 0;
    // Starts far above any time in seconds that could be measured, so the first sample always
    // replaces it.
    double ours = 1e30;
    double raw = 1e30;
    for (auto _ : state) {
        ours = std::min(ours, TimeDecodes([&] {
            NET::Data body;
            JavaNET::HighScoreService::WriteSendLapScoreRequest(request, body);
            sizes += body.GetSize();
            benchmark::DoNotOptimize(body.GetBytes());
        }));
        raw = std::min(raw, TimeDecodes([&] {
            ACE_OutputCDR out(ACE_CDR::DEFAULT_BUFSIZE, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, nullptr, nullptr, nullptr,
                              256, 1, 2);
            // The raw writes begin with a zero ulong ahead of the fields, then put a length before
            // each string and before the sequence.
            out.write_ulong(0);
            out.write_long(request.first);
            out.write_long(request.second);
            out.write_ulong(static_cast<ACE_CDR::ULong>(request.third.size()));
            out.write_char_array(request.third.data(), request.third.size());
            out.write_ulong(static_cast<ACE_CDR::ULong>(request.fourth.size()));
            out.write_char_array(request.fourth.data(), request.fourth.size());
            out.write_long(request.fifth);
            out.write_ulong(static_cast<ACE_CDR::ULong>(request.sixth.size()));
            for (const std::int64_t v : request.sixth)
                out.write_longlong(v);
            NET::Data body(static_cast<unsigned int>(out.total_length()), out.begin()->rd_ptr());
            sizes += body.GetSize();
            benchmark::DoNotOptimize(body.GetBytes());
        }));
    }
    // Above 1 the project's writer is the faster one. With ours at 2.0 us and raw at 1.9 us the
    // ratio is 0.95, which meets the 0.90.
    state.counters["ratio"] = raw / ours;
    std::printf("SendLapScore body: ours %.2f us, raw %.2f us, ratio %.2f (needs 0.90)\n", ours * 1e6, raw * 1e6,
                raw / ours);
    benchmark::DoNotOptimize(sizes);
}
BENCHMARK(SendLapScoreWriteVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
