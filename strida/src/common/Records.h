#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/net/Serializer.h"
#include "library/dev/src/nfw/MatchRecords.h"
#include "library/dev/src/spm/V3d.h"

namespace LuaPlus {
class LuaObject;
}

namespace Strida {
namespace Common {

// Action types of the first byte of an Action message.
enum ActionType : NFW::Common::ActionBase::Type
{
    kInputAction = 3,
    kEnduranceAction = 4,
    kMoveAction = 5,
};

// A runner's input: what was pressed, when, with up to two parameters.
class InputAction : public NFW::Common::ActionBase
{
public:
    ~InputAction() override;

    // "input", "firstParameter", "secondParameter" when they read as text,
    // "sortingOrder" as an integer (0 otherwise).
    void CreateFromLua(const LuaPlus::LuaObject& table);

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t value) { avatarId = value; }
    std::uint64_t GetTime() const { return time; }
    void SetTime(std::uint64_t value) { time = value; }
    const std::string& GetInput() const { return input; }
    void SetInput(const std::string& value) { input = value; }
    const std::string& GetFirstParameter() const { return firstParameter; }
    void SetFirstParameter(const std::string& value) { firstParameter = value; }
    const std::string& GetSecondParameter() const { return secondParameter; }
    void SetSecondParameter(const std::string& value) { secondParameter = value; }
    std::int32_t GetSortingOrder() const { return sortingOrder; }
    void SetSortingOrder(std::int32_t value) { sortingOrder = value; }
    // Null for an empty parameter: the scripts see nil there.
    const char* GetFirstParameterText() const { return firstParameter.empty() ? nullptr : firstParameter.c_str(); }
    const char* GetSecondParameterText() const { return secondParameter.empty() ? nullptr : secondParameter.c_str(); }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & time & input & firstParameter & secondParameter & sortingOrder;
    }

private:
    std::uint32_t avatarId = 0;
    std::uint64_t time = 0;
    std::string input;
    std::string firstParameter;
    std::string secondParameter;
    std::int32_t sortingOrder = 0;
};

// A change of a runner's endurance; its numbers travel as the scripts wrote
// them.
class EnduranceAction : public NFW::Common::ActionBase
{
public:
    ~EnduranceAction() override;

    // The six keys, each when it reads as text.
    void CreateFromLua(const LuaPlus::LuaObject& table);

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t value) { avatarId = value; }
    const std::string& GetKind() const { return kind; }
    void SetKind(const std::string& value) { kind = value; }
    const std::string& GetLane() const { return lane; }
    void SetLane(const std::string& value) { lane = value; }
    const std::string& GetDistance() const { return distance; }
    void SetDistance(const std::string& value) { distance = value; }
    const std::string& GetSpeedStep() const { return speedStep; }
    void SetSpeedStep(const std::string& value) { speedStep = value; }
    const std::string& GetSpeed() const { return speed; }
    void SetSpeed(const std::string& value) { speed = value; }
    const std::string& GetTime() const { return time; }
    void SetTime(const std::string& value) { time = value; }

    // The time travels twice, after the avatar id and last; the last read wins.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & time & kind & lane & distance & speedStep & speed & time;
    }

private:
    std::uint32_t avatarId = 0;
    std::string kind;
    std::string lane;
    std::string distance;
    std::string speedStep;
    std::string speed;
    std::string time;
};

// Where a runner is, how fast it goes and which way it faces.
class MoveAction : public NFW::Common::ActionBase
{
public:
    ~MoveAction() override;

    // "position", "speed", "dirAt", "dirRight" (tables of three numbers) and
    // "inputs" (a string); a bad field keeps its value with a WARN line.
    void CreateFromLua(const LuaPlus::LuaObject& table);

    std::uint32_t GetAvatarId() const { return avatarId; }
    void SetAvatarId(std::uint32_t value) { avatarId = value; }
    std::uint64_t GetTime() const { return time; }
    void SetTime(std::uint64_t value) { time = value; }
    const SPM::V3d& GetPosition() const { return position; }
    void SetPosition(const SPM::V3d& value) { position = value; }
    const SPM::V3d& GetSpeed() const { return speed; }
    void SetSpeed(const SPM::V3d& value) { speed = value; }
    const SPM::V3d& GetDirAt() const { return dirAt; }
    void SetDirAt(const SPM::V3d& value) { dirAt = value; }
    const SPM::V3d& GetDirRight() const { return dirRight; }
    void SetDirRight(const SPM::V3d& value) { dirRight = value; }
    const std::string& GetInputs() const { return inputs; }
    void SetInputs(const std::string& value) { inputs = value; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & time;
        Vector(ar, position);
        Vector(ar, speed);
        Vector(ar, dirAt);
        Vector(ar, dirRight);
        ar & inputs;
    }

private:
    template <class Archive>
    static void Vector(Archive& ar, SPM::V3d& v)
    {
        ar & v.x & v.y & v.z;
    }

    std::uint32_t avatarId = 0;
    std::uint64_t time = 0;
    SPM::V3d position;
    SPM::V3d speed;
    SPM::V3d dirAt;
    SPM::V3d dirRight;
    std::string inputs;
};

// A runner's final result.
class GameResult : public NFW::Common::ResultBase
{
public:
    GameResult() = default;
    GameResult(std::uint32_t avatarId, double result) : ResultBase(avatarId), result(result) {}
    ~GameResult() override;

    double GetResult() const { return result; }
    void SetResult(double value) { result = value; }

    template <class Archive>
    void serialize(Archive& ar, const unsigned int)
    {
        ar & avatarId & result;
    }

private:
    double result = 0.0;
};

} // namespace Common

// The start-load record of a race: the base's fields only.
class StartLoading : public NFW::Common::StartLoadBase
{
public:
    StartLoading();
    ~StartLoading() override;
};

} // namespace Strida
