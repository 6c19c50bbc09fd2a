// A start-load record of 10 avatars (12 slots with 3 bonuses each, 3 buffs,
// 20 techniques) written and read through its serialize, side by side with
// raw ACE CDR writes and reads of the same fields into the same records. The
// ratios are raw time over ours, the throughput we keep: each must stay at
// 0.9 or more.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <ace/CDR_Stream.h>
#include <benchmark/benchmark.h>

#include "library/dev/src/nfw/MatchMessages.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/testsupport/BenchComparison.h"

namespace {

using NFW::Common::AvatarCharacteristics;
using NFW::Common::StartLoadBase;

// The round count TimeOf hands on for one sample; with 40 iterations a benchmark, each side gets
// 40 samples.
const int kRoundsPerSample = 50;

// Builds the same record on each call, so the write and the read benchmark work on equal data.
// Fields not set here, such as gender and highScore, keep their defaults but still travel and
// still count in the body size.
StartLoadBase TenAvatars()
{
    StartLoadBase startLoad;
    for (std::uint32_t a = 0; a < 10; ++a) {
        AvatarCharacteristics avatar;
        // Ids run from 1000 to 1009 and serve three times: here, as the key in startLoad.avatars
        // and as the avatarId of the team members below.
        avatar.id = 1000 + a;
        avatar.name = "Avatar" + std::to_string(a);
        avatar.head = "Head-AB-12";
        avatar.hair = "Hair-CD-34";
        avatar.height = 170 + a;
        avatar.build = 0.5f;
        avatar.level = 20;
        avatar.sportLevel = 7;
        for (int t = 0; t < 20; ++t)
            avatar.techniques["Technique" + std::to_string(t)] = static_cast<std::uint32_t>(t);
        avatar.numberOfTrickSlots = 6;
        avatar.tricks = {{1, 2}, {3, 4}};
        for (int s = 0; s < 12; ++s) {
            JavaNET::InventoryService::Slot slot;
            slot.id = s;
            slot.typeId = 100 + s;
            slot.type = "Slot" + std::to_string(s);
            slot.flag = true;
            // Above 4294967295, so the upper half of the 64-bit id is not zero and a writer or
            // reader that cut it to 32 bits would fail the byte comparison.
            slot.equippedItem.id = 5000000000LL + s;
            slot.equippedItem.quantity = 1;
            slot.equippedItem.installed = true;
            slot.equippedItem.acquisitionDateInS = 1700000000;
            // Three pairs in each of 12 slots for 10 avatars make 360 bonus entries, each a
            // separate map insertion when read back.
            slot.equippedItem.bonuses = {{1, 5}, {2, 6}, {3, 7}};
            slot.equippedItem.typeId = 300 + s;
            avatar.inventory.push_back(slot);
        }
        avatar.currentHealth = 80;
        avatar.maxHealth = 100;
        avatar.regeneration = 1.5;
        avatar.healthMalus = 0.25;
        for (int b = 0; b < 3; ++b) {
            JavaNET::BuffService::Buff buff;
            buff.Id = b;
            buff.TypeId = 40 + b;
            buff.TypeCode = "XP_BOOST";
            buff.AvatarId = static_cast<std::int32_t>(avatar.id);
            buff.GoodTypeCode = "GOOD";
            buff.XpPercentageGain = 10;
            buff.DurationLeft = 600;
            // Also too large for 32 bits, which makes the comparison cover the full width of this
            // field.
            buff.extra = 1700000000000LL;
            avatar.buffs.push_back(buff);
        }
        startLoad.avatars[avatar.id] = avatar;
    }
    startLoad.gameScoreOwner = "Owner";
    startLoad.gameScore = 5000;
    NFW::Common::ClubTeam team;
    // Positions 0 to 9 go with ids 1000 to 1009, so the one team holds all ten avatars.
    for (std::uint32_t a = 0; a < 10; ++a)
        team.members.push_back({1000 + a, static_cast<std::uint16_t>(a), false});
    startLoad.teamComposition.push_back(team);
    NFW::Common::HealthStateStep step;
    step.upperStep = 0.5;
    startLoad.healthStatesUpperStep.push_back(step);
    return startLoad;
}

// --- raw ACE on the footing ours has: the first block on the stack ---

struct RawOutput
{
    // Zeroed, as our first block is, so that alignment padding compares equal.
    alignas(16) char bytes[ACE_CDR::DEFAULT_BUFSIZE] = {};
    // The block borrows the bytes array, and DONT_DELETE keeps ACE from freeing it. Members are
    // built in declaration order, so bytes must stay before block and block before out, each
    // pointing at the one above.
    ACE_Data_Block block{sizeof bytes, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr,
                         ACE_Message_Block::DONT_DELETE, nullptr};
    // The byte order and the 1, 2 version pair must agree with those RawReader gives its input
    // stream; with another byte order the reader would swap the bytes of every multi-byte value.
    ACE_OutputCDR out{&block, 1, nullptr, 256, 1, 2};
};

// Writes a 32-bit length and then the bare bytes, without the terminating NUL that CDR's own
// write_string would count and add. "ab" takes 4 + 2 bytes, and an empty string is only its zero
// length.
void RawString(ACE_OutputCDR& out, const std::string& text)
{
    out.write_ulong(ACE_CDR::ULong(text.size()));
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>(text.data()), ACE_CDR::ULong(text.size()));
}

// The order and width of these writes are the wire format: they have to match what WriteStartLoad
// produces, byte for byte, and what RawReader::Avatar reads. CDR aligns each number to its own
// size, so moving one field can also shift the padding of those after it. Containers go out as a
// 32-bit count followed by their elements.
void RawAvatar(ACE_OutputCDR& out, const AvatarCharacteristics& a)
{
    out.write_ulong(a.id);
    RawString(out, a.name);
    RawString(out, a.gender);
    RawString(out, a.head);
    RawString(out, a.hair);
    out.write_ulong(a.height);
    out.write_float(a.build);
    out.write_ulong(a.level);
    out.write_ulong(a.sportLevel);
    out.write_ulong(a.highScore);
    out.write_ulong(ACE_CDR::ULong(a.techniques.size()));
    for (const auto& t : a.techniques) {
        RawString(out, t.first);
        out.write_ulong(t.second);
    }
    out.write_ulong(a.numberOfTrickSlots);
    out.write_ulong(ACE_CDR::ULong(a.tricks.size()));
    for (const auto& t : a.tricks) {
        out.write_ulong(t.first);
        out.write_ulong(t.second);
    }
    out.write_ulong(ACE_CDR::ULong(a.inventory.size()));
    for (const auto& s : a.inventory) {
        out.write_long(s.id);
        out.write_long(s.typeId);
        RawString(out, s.type);
        // A boolean takes one byte, so the 32-bit kind that follows starts after three bytes of
        // padding when the flag sits on a 4-byte boundary.
        out.write_boolean(s.flag);
        // The whole item is nested between the slot's flag and its two extras, with no length or
        // marker of its own.
        const auto& i = s.equippedItem;
        // Enums travel as signed 32-bit values, whatever their type in memory; the reader casts
        // them back from S32.
        out.write_long(static_cast<ACE_CDR::Long>(i.kind));
        out.write_longlong(i.id);
        out.write_long(i.quantity);
        out.write_boolean(i.installed);
        out.write_long(i.durability);
        out.write_long(i.quality);
        out.write_longlong(i.acquisitionDateInS);
        out.write_longlong(i.expirationDateInS);
        out.write_ulong(ACE_CDR::ULong(i.bonuses.size()));
        for (const auto& b : i.bonuses) {
            out.write_long(b.first);
            out.write_long(b.second);
        }
        // The item's typeId is 64 bits wide, unlike the slot's typeId above, which is 32.
        out.write_longlong(i.typeId);
        // These two booleans follow an 8-byte value, so they take offsets 0 and 1 after it and
        // bindingBehaviour starts at offset 4, past two bytes of padding.
        out.write_boolean(i.isSellable);
        out.write_boolean(i.isBound);
        out.write_long(static_cast<ACE_CDR::Long>(i.bindingBehaviour));
        out.write_long(s.extra1);
        out.write_long(s.extra2);
    }
    out.write_long(a.currentHealth);
    out.write_long(a.maxHealth);
    out.write_double(a.regeneration);
    out.write_long(static_cast<ACE_CDR::Long>(a.healthState));
    out.write_double(a.healthMalus);
    out.write_ulong(ACE_CDR::ULong(a.buffs.size()));
    for (const auto& b : a.buffs) {
        // Both buff ids are 64-bit, while AvatarId below is a signed 32-bit value although the
        // avatar's own id is unsigned.
        out.write_longlong(b.Id);
        out.write_longlong(b.TypeId);
        RawString(out, b.TypeCode);
        out.write_long(b.AvatarId);
        out.write_long(static_cast<ACE_CDR::Long>(b.BuffOrigin));
        RawString(out, b.GoodTypeCode);
        out.write_long(b.XpBuffActivityId);
        out.write_long(b.XpPercentageGain);
        out.write_long(b.GoldBuffActivityId);
        out.write_long(b.GoldPercentageGain);
        out.write_long(b.CharacsBuffActivityId);
        out.write_long(b.CharacsPercentageGain);
        out.write_long(b.DurationLeft);
        out.write_longlong(b.extra);
    }
}

// Produces the complete body, version word included, so that it can be compared directly with the
// result of WriteStartLoad.
void RawWrite(ACE_OutputCDR& out, const StartLoadBase& s)
{
    // The version word, equal to the version 0 the benchmarks pass to WriteStartLoad.
    out.write_ulong(0);
    out.write_ulong(ACE_CDR::ULong(s.avatars.size()));
    for (const auto& a : s.avatars) {
        // The map key goes out first and RawAvatar then writes the avatar's own id, so the id
        // appears twice in a row on the wire: 1000, 1000 for the first avatar.
        out.write_ulong(a.first);
        RawAvatar(out, a.second);
    }
    // The score precedes its owner on the wire, the reverse of their declaration order in
    // StartLoadBase.
    out.write_ulong(s.gameScore);
    RawString(out, s.gameScoreOwner);
    out.write_ulong(ACE_CDR::ULong(s.teamComposition.size()));
    for (const auto& t : s.teamComposition) {
        out.write_ulong(ACE_CDR::ULong(t.members.size()));
        for (const auto& m : t.members) {
            // A member fills 4 + 2 + 1 bytes and one of padding before the next 32-bit value, so
            // the ten members of the test team take 80 bytes up to clubId.
            out.write_ulong(m.avatarId);
            out.write_ushort(m.position);
            out.write_boolean(m.isInFreeMode);
        }
        out.write_ulong(t.clubId);
        out.write_ulong(t.clubTeamId);
    }
    // TenAvatars adds no such team, so this part normally shrinks to its count; the loop keeps the
    // format whole for records that have some.
    out.write_ulong(ACE_CDR::ULong(s.fixedTournamentTeam.size()));
    for (const auto& t : s.fixedTournamentTeam) {
        out.write_long(t.extra);
        RawString(out, t.teamName);
        out.write_ulong(ACE_CDR::ULong(t.overrideItemTypeIds.size()));
        for (const std::int64_t id : t.overrideItemTypeIds)
            out.write_longlong(id);
    }
    out.write_ulong(ACE_CDR::ULong(s.healthStatesUpperStep.size()));
    for (const auto& h : s.healthStatesUpperStep) {
        out.write_long(static_cast<ACE_CDR::Long>(h.state));
        // The two doubles need 8-byte alignment, so up to four bytes of padding can follow the
        // 32-bit state.
        out.write_double(h.upperStep);
        out.write_double(h.extra);
    }
    out.write_long(s.buffsMaxPercentageGain.XP);
    out.write_long(s.buffsMaxPercentageGain.Silver);
    out.write_long(s.buffsMaxPercentageGain.Characteristics);
}

// Ends in one contiguous NET::Data, the same kind of result WriteStartLoad returns, so the final
// copy is part of the raw time.
NET::Data RawEncode(const StartLoadBase& startLoad)
{
    RawOutput raw;
    RawWrite(raw.out, startLoad);
    // total_length adds up all the blocks of the stream, which lets one allocation hold the whole
    // body.
    NET::Data data = NET::Data::Allocate(static_cast<unsigned int>(raw.out.total_length()));
    char* bytes = data.GetWritableBytes();
    // Once the first block is full, ACE continues in further blocks linked through cont(); copying
    // only the first would truncate a larger record.
    for (const ACE_Message_Block* block = raw.out.begin(); block; block = block->cont()) {
        std::memcpy(bytes, block->rd_ptr(), block->length());
        bytes += block->length();
    }
    return data;
}

// Reads with the same checks ours makes: every value, and a string length
// against the bytes left.
class RawReader
{
public:
    // Wraps the caller's bytes without copying them, so they must outlive the reader. The read
    // position starts at 0 and the write position at size, which makes the whole body readable.
    RawReader(const char* bytes, std::size_t size)
        : block(size, ACE_Message_Block::MB_DATA, bytes, nullptr, nullptr, ACE_Message_Block::DONT_DELETE, nullptr)
        , in(&block, ACE_Message_Block::DONT_DELETE, 0, size, 1, 1, 2)
    {
    }

    // R, the type CDR reads, is deduced from the member function and T from the target, so one
    // helper serves every width. A failed read throws before value is assigned.
    template <class T, class R>
    void Get(T& value, bool (ACE_InputCDR::*read)(R&))
    {
        R raw;
        if (!(in.*read)(raw))
            throw std::runtime_error("short");
        value = static_cast<T>(raw);
    }
    std::uint32_t U32()
    {
        std::uint32_t v;
        Get(v, &ACE_InputCDR::read_ulong);
        return v;
    }
    std::int32_t S32()
    {
        std::int32_t v;
        Get(v, &ACE_InputCDR::read_long);
        return v;
    }
    std::int64_t S64()
    {
        std::int64_t v;
        Get(v, &ACE_InputCDR::read_longlong);
        return v;
    }
    bool Bool()
    {
        bool v;
        Get(v, &ACE_InputCDR::read_boolean);
        return v;
    }
    double F64()
    {
        double v;
        Get(v, &ACE_InputCDR::read_double);
        return v;
    }
    // The length is checked before the resize: a claimed 4000000000 with 20 bytes left throws
    // instead of allocating. For length 0 the address of text[0] is still valid, as it refers to
    // the terminator.
    void String(std::string& text)
    {
        const std::uint32_t length = U32();
        if (length > in.length())
            throw std::runtime_error("string");
        text.resize(length);
        in.read_octet_array(reinterpret_cast<ACE_CDR::Octet*>(&text[0]), length);
    }

    // Mirrors RawAvatar field by field. Nothing on the wire names a field, so one read out of
    // order would misread everything behind it.
    void Avatar(AvatarCharacteristics& a)
    {
        a.id = U32();
        String(a.name);
        String(a.gender);
        String(a.head);
        String(a.hair);
        a.height = U32();
        Get(a.build, &ACE_InputCDR::read_float);
        a.level = U32();
        a.sportLevel = U32();
        a.highScore = U32();
        a.techniques.clear();
        // The count is read once, in the loop's initializer and before i is set, so the stream
        // then stands at the first element.
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            std::string name;
            String(name);
            const std::uint32_t value = U32();
            a.techniques.emplace(std::move(name), value);
        }
        a.numberOfTrickSlots = U32();
        a.tricks.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            // The key is read in a statement of its own because C++ does not fix the order in
            // which arguments are evaluated. With both reads inside emplace, the pair {1, 2} could
            // come back as {2, 1}.
            const std::uint32_t key = U32();
            a.tricks.emplace(key, U32());
        }
        a.inventory.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            // A fresh slot for each pass, so its bonuses start empty and need no clear.
            JavaNET::InventoryService::Slot s;
            s.id = S32();
            s.typeId = S32();
            String(s.type);
            s.flag = Bool();
            auto& item = s.equippedItem;
            item.kind = static_cast<JavaNET::InventoryService::ItemKind>(S32());
            item.id = S64();
            item.quantity = S32();
            item.installed = Bool();
            item.durability = S32();
            item.quality = S32();
            item.acquisitionDateInS = S64();
            item.expirationDateInS = S64();
            for (std::uint32_t m = U32(), j = 0; j < m; ++j) {
                const std::int32_t key = S32();
                item.bonuses.emplace(key, S32());
            }
            item.typeId = S64();
            item.isSellable = Bool();
            item.isBound = Bool();
            item.bindingBehaviour = static_cast<JavaNET::InventoryService::BindingBehaviour>(S32());
            s.extra1 = S32();
            s.extra2 = S32();
            a.inventory.push_back(std::move(s));
        }
        a.currentHealth = S32();
        a.maxHealth = S32();
        a.regeneration = F64();
        a.healthState = static_cast<NFW::Common::HealthState>(S32());
        a.healthMalus = F64();
        a.buffs.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            JavaNET::BuffService::Buff b;
            b.Id = S64();
            b.TypeId = S64();
            String(b.TypeCode);
            b.AvatarId = S32();
            b.BuffOrigin = static_cast<JavaNET::BuffService::BuffOriginKind>(S32());
            String(b.GoodTypeCode);
            b.XpBuffActivityId = S32();
            b.XpPercentageGain = S32();
            b.GoldBuffActivityId = S32();
            b.GoldPercentageGain = S32();
            b.CharacsBuffActivityId = S32();
            b.CharacsPercentageGain = S32();
            b.DurationLeft = S32();
            b.extra = S64();
            a.buffs.push_back(std::move(b));
        }
    }

    // Replaces the contents of s completely. The containers are emptied first because the
    // benchmark reads into the same record again and again: without that, the second read would
    // leave two teams in teamComposition and the final comparison would fail.
    void Read(StartLoadBase& s)
    {
        // Steps over the version word; its value is not used, as this reader knows one layout.
        U32();
        s.avatars.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            const std::uint32_t key = U32();
            AvatarCharacteristics avatar;
            Avatar(avatar);
            // emplace keeps the first avatar if a key is repeated; the later one is still read in
            // full, so the stream stays in step.
            s.avatars.emplace(key, std::move(avatar));
        }
        s.gameScore = U32();
        String(s.gameScoreOwner);
        s.teamComposition.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            NFW::Common::ClubTeam team;
            for (std::uint32_t m = U32(), j = 0; j < m; ++j) {
                NFW::Common::ClubTeamMember member;
                member.avatarId = U32();
                // Read through the 16-bit call directly; U32 here would swallow the flag that
                // follows the position.
                Get(member.position, &ACE_InputCDR::read_ushort);
                member.isInFreeMode = Bool();
                team.members.push_back(member);
            }
            team.clubId = U32();
            team.clubTeamId = U32();
            s.teamComposition.push_back(std::move(team));
        }
        s.fixedTournamentTeam.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            NFW::Common::FixedTournamentTeam team;
            team.extra = S32();
            String(team.teamName);
            for (std::uint32_t m = U32(), j = 0; j < m; ++j)
                team.overrideItemTypeIds.push_back(S64());
            s.fixedTournamentTeam.push_back(std::move(team));
        }
        s.healthStatesUpperStep.clear();
        for (std::uint32_t n = U32(), i = 0; i < n; ++i) {
            NFW::Common::HealthStateStep step;
            step.state = static_cast<NFW::Common::HealthState>(S32());
            step.upperStep = F64();
            step.extra = F64();
            s.healthStatesUpperStep.push_back(step);
        }
        s.buffsMaxPercentageGain.XP = S32();
        s.buffsMaxPercentageGain.Silver = S32();
        s.buffsMaxPercentageGain.Characteristics = S32();
    }

private:
    // Must stay declared before in, which is constructed with a pointer to it.
    ACE_Data_Block block;
    ACE_InputCDR in;
};

// Best of several samples of each, taken in turn, so that a busy moment of
// the machine does not favour either side.
using TST::Comparison;

// Both sides pass through the same std::function wrapper and round count, so that overhead falls
// on each alike. Report treats the result as seconds.
double TimeOf(const std::function<void()>& work, int rounds = kRoundsPerSample)
{
    return TST::TimePerCall(work, rounds);
}

void Report(benchmark::State& state, const Comparison& c, double bytes, const char* what)
{
    state.SetLabel("raw ACE CDR");
    state.counters["min_ratio"] = 0.9;
    // Bytes over seconds over 1e6 gives megabytes a second: 20000 bytes in 20 us come out as 1000.
    state.counters["ours_MBps"] = bytes / c.ours / 1e6;
    state.counters["raw_MBps"] = bytes / c.raw / 1e6;
    // Times are divided raw by ours, so higher is better for ours: 18 us raw against 20 us ours
    // gives 0.90, exactly the bound, and a value above 1 means ours is faster.
    state.counters["ratio"] = c.raw / c.ours;
    std::printf("%s: ours %.1f us, raw %.1f us, ratio %.2f (needs 0.90)\n", what, c.ours * 1e6, c.raw * 1e6,
                c.raw / c.ours);
}

// Each iteration times one sample of either side and keeps the smaller time. The benchmark's own
// time column covers both sides together, so the comparison has to be read from the counters.
void WriteVersusRawCdr(benchmark::State& state)
{
    const StartLoadBase startLoad = TenAvatars();
    NET::Data ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
                              ours = NFW::Common::WriteStartLoad(startLoad, 0);
                              // Makes the result count as used, so that the compiler cannot drop
                              // the work being timed.
                              benchmark::DoNotOptimize(ours.GetBytes());
                          }));
        c.raw = std::min(c.raw, TimeOf([&] {
                             raw = RawEncode(startLoad);
                             benchmark::DoNotOptimize(raw.GetBytes());
                         }));
    }
    // Runs after the timing, on the last body of each side. Sizes are compared first, so memcmp
    // does not read past the end of a shorter raw body. Differing bodies would make the ratio
    // meaningless, since the two sides would not be doing the same work.
    if (ours.GetSize() != raw.GetSize() || std::memcmp(ours.GetBytes(), raw.GetBytes(), ours.GetSize()) != 0)
        state.SkipWithError("the bodies differ");
    Report(state, c, ours.GetSize(), "Writing a start-load of 10 avatars");
}
BENCHMARK(WriteVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(40);

void ReadVersusRawCdr(benchmark::State& state)
{
    // Encoded once, outside the timed work, and then shared: our side reads it from a message, the
    // raw side straight from its bytes.
    const NET::Data body = NFW::Common::WriteStartLoad(TenAvatars(), 0);
    const NET::Message packet = [&] {
        NET::Message message;
        message.GetApplicationLayer().AddMessage(NFW::Client::kStartLoadMessage, body);
        return message;
    }();
    // Kept across all rounds, so both readers refill used records and pay for discarding the old
    // contents as well.
    StartLoadBase ours, raw;
    Comparison c;
    for (auto _ : state) {
        c.ours = std::min(c.ours, TimeOf([&] {
                              NFW::Common::ReadStartLoad(packet, 0, ours);
                              benchmark::DoNotOptimize(ours.avatars.size());
                          }));
        c.raw = std::min(c.raw, TimeOf([&] {
                             // A new reader for every call, since the stream position moves
                             // forward with each read and has to begin at 0 again.
                             RawReader(body.GetBytes(), body.GetSize()).Read(raw);
                             benchmark::DoNotOptimize(raw.avatars.size());
                         }));
    }
    // Both records are written back with the same writer and compared with the original body,
    // which checks every field that travels without a field-by-field comparison. A value lost or
    // changed by either reader shows up as different bytes.
    const NET::Data again = NFW::Common::WriteStartLoad(raw, 0);
    const NET::Data oursAgain = NFW::Common::WriteStartLoad(ours, 0);
    if (again.GetSize() != body.GetSize() || std::memcmp(again.GetBytes(), body.GetBytes(), body.GetSize()) != 0
        || oursAgain.GetSize() != body.GetSize()
        || std::memcmp(oursAgain.GetBytes(), body.GetBytes(), body.GetSize()) != 0)
        state.SkipWithError("the records differ");
    Report(state, c, body.GetSize(), "Reading a start-load of 10 avatars");
}
BENCHMARK(ReadVersusRawCdr)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
