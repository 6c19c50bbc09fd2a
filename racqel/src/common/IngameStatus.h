#pragma once

#include <cstdint>
#include <map>

#include "racqel/src/common/AvatarIngameStatus.h"
#include "racqel/src/common/Score.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"

namespace Racqel {

// The snapshot of a running tennis match that the match server sends: the
// score, one record per avatar on court, and who serves from where and since
// when.
class IngameStatus : public NFW::Common::AbstractIngameStatus
{
public:
    using Avatars = std::map<std::uint32_t, AvatarIngameStatus>;

    IngameStatus();
    ~IngameStatus() override;
    IngameStatus(const IngameStatus&) = default;
    IngameStatus& operator=(const IngameStatus&) = default;

    // The base's key, then "score" (the score's methods over this status's
    // own score), "avatars" by id, and the service fields.
    void ToLua(LuaPlus::LuaObject table) const override;
    // The aftermatch flag, then the tennis form.
    void serialize(NET::Serializer::OArchive& ar, unsigned int version) const override;
    void serialize(NET::Serializer::IArchive& ar, unsigned int version) override;

    // The tennis form: score, avatars in id order, service. A read that fails
    // keeps what it read so far.
    void Write(NET::Serializer::OArchive& ar) const;
    void Read(NET::Serializer::IArchive& ar);

    // Null, with an error line, for an unknown id.
    AvatarIngameStatus* GetAvatarStatus(std::uint32_t avatarId);
    // A fresh record under the id, replacing the one there.
    void AddAvatar(std::uint32_t avatarId);
    void SetAvatarPos(std::uint32_t avatarId, const SPM::V3d& pos);
    void SetAvatarState(std::uint32_t avatarId, std::int32_t state);
    void SetAvatarReplacedByAi(std::uint32_t avatarId, bool flag);
    void SetService(std::uint32_t id, const SPM::V3d& pos, std::uint64_t date);
    void SetHasServed(bool flag) { hasServed = flag; }

    const Score::Score& GetScore() const { return score; }
    Score::Score& GetScore() { return score; }
    const Avatars& GetAvatars() const { return avatars; }
    std::uint32_t GetServiceId() const { return serviceId; }
    const SPM::V3d& GetServicePos() const { return servicePos; }
    std::uint64_t GetServiceDate() const { return serviceDate; }
    bool HasServed() const { return hasServed; }

private:
    Score::Score score;
    Avatars avatars;
    std::uint32_t serviceId = 0;
    SPM::V3d servicePos;
    std::uint64_t serviceDate = 0;
    bool hasServed = false;
};

} // namespace Racqel
