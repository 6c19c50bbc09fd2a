#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "library/dev/src/nfw/LuaFields.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/Log.h"
#include "platform/luaplus/LuaObject.h"
#include "platform/luaplus/LuaState.h"

namespace NFW {
namespace Common {

// What every race sport keeps of one racer in its in-game status. A sport
// adds its own fields and places them on the wire around the two shared
// pieces written here: the head (flags, then the four vectors) and the
// dates; isInRun comes last, after the sport's own fields.
class RacerStatus
{
public:
    virtual ~RacerStatus();

    // The shared keys; a sport adds its own.
    virtual void ToLua(LuaPlus::LuaObject& table) const;

    // A sport that resets more at a run's start hides this and calls it.
    void BeginRun(std::uint64_t date);
    void SetPhysic(std::uint64_t date, const SPM::V3d& position, const SPM::V3d& velocity, const SPM::V3d& up,
                   const SPM::V3d& forward);

    bool isDiscarded = false;
    bool isWithdrawal = false;
    SPM::V3d pos;
    SPM::V3d speed;
    SPM::V3d dirUp{0.0f, 1.0f, 0.0f};
    SPM::V3d dirAt{1.0f, 0.0f, 0.0f};
    std::uint64_t lastPhysicUpdateDate = 0;
    std::uint64_t runStartDate = 0;
    bool isInRun = false;

protected:
    // Floats by their bits, so that a NaN read back equals what was sent.
    bool SharedFieldsEqual(const RacerStatus& other) const;

    template <class Archive>
    void SerializeHead(Archive& ar)
    {
        ar & isDiscarded & isWithdrawal;
        ar & pos.x & pos.y & pos.z & speed.x & speed.y & speed.z;
        ar & dirUp.x & dirUp.y & dirUp.z & dirAt.x & dirAt.y & dirAt.z;
    }
    template <class Archive>
    void SerializeDates(Archive& ar)
    {
        ar & lastPhysicUpdateDate & runStartDate;
    }
};

// A race's snapshot from the match server: after the aftermatch flag, a
// status an avatar in id order, then the final results. Look-up failures
// go to the sport's logger.
template <class Avatar, class Result, const SYS::LoggerPtr& (*Logger)()>
class RaceStatus : public AbstractIngameStatus
{
public:
    using Avatars = std::map<std::uint32_t, Avatar>;
    using Results = std::vector<Result>;

    // The base's key, "avatars" by id and "finalResults" as an array.
    void ToLua(LuaPlus::LuaObject table) const override
    {
        if (!table.IsTable())
            return;
        const LuaPlus::LuaStackTopRestore restore(table.GetCState());
        AbstractIngameStatus::ToLua(table);
        LuaPlus::LuaObject avatarsTable = table.CreateTable("avatars");
        for (const auto& avatar : avatars) {
            LuaPlus::LuaObject avatarTable = CreateTableAt(avatarsTable, avatar.first);
            avatar.second.ToLua(avatarTable);
        }
        LuaPlus::LuaObject results = table.CreateTable("finalResults");
        ResultsToLua(finalResults, results);
    }

    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override
    {
        ar & isInAftermatch;
        WriteDerived(ar, version);
    }
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override
    {
        ar & isInAftermatch;
        ReadDerived(ar, version);
    }

    // Reading empties both first; the map keeps the first status of a
    // repeated id.
    virtual void WriteDerived(NET::Serializer::OArchive& ar, unsigned int) const { ar & avatars & finalResults; }
    virtual void ReadDerived(NET::Serializer::IArchive& ar, unsigned int)
    {
        avatars.clear();
        finalResults.clear();
        ar & avatars & finalResults;
    }

    virtual void ResultsToLua(const Results& results, LuaPlus::LuaObject& array) const
    {
        int index = 1;
        for (const Result& result : results) {
            LuaPlus::LuaObject entry = array.CreateTable(index++);
            result.ToLua(entry);
        }
    }

    // Null, with an error line, for an unknown id.
    Avatar* GetAvatarStatus(std::uint32_t avatarId)
    {
        const auto found = avatars.find(avatarId);
        if (found == avatars.end()) {
            SYS_LOG_ERROR(Logger(), "IngameStatus", "No ingame avatar status found with avatarId %u", avatarId);
            return nullptr;
        }
        return &found->second;
    }

    // A fresh status under the id, replacing the one there.
    void AddAvatar(std::uint32_t avatarId) { avatars[avatarId] = Avatar(); }

    void SetDiscarded(std::uint32_t avatarId)
    {
        if (Avatar* const avatar = GetAvatarStatus(avatarId))
            avatar->isDiscarded = true;
    }
    void StartRun(std::uint32_t avatarId, std::uint64_t date)
    {
        if (Avatar* const avatar = GetAvatarStatus(avatarId))
            avatar->BeginRun(date);
    }
    void EndRun(std::uint32_t avatarId)
    {
        if (Avatar* const avatar = GetAvatarStatus(avatarId))
            avatar->isInRun = false;
    }

    void AddFinalResult(const Result& result) { finalResults.push_back(result); }
    void AddWithdrawal(const Result& result)
    {
        finalResults.push_back(result);
        if (Avatar* const avatar = GetAvatarStatus(result.GetAvatarId()))
            avatar->isWithdrawal = true;
    }

    const Avatars& GetAvatars() const { return avatars; }
    const Results& GetFinalResults() const { return finalResults; }

protected:
    Avatars avatars;
    Results finalResults;
};

} // namespace Common
} // namespace NFW
