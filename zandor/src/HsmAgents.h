#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/hsm/HsmAgent.h"
#include "library/dev/src/spm/V3d.h"

namespace GameTools::Trajectories { class Trajectory; }
namespace HSM { class HsmAgentHolderLua; }
namespace LSD { class PhysicElement; }
namespace SYS { class AbstractTimeModifier; }

namespace Zandor {

// The Lua holder part of every ball-game agent (not owned).
class HsmHoldAgent
{
public:
    virtual ~HsmHoldAgent() = default;

    HSM::HsmAgentHolderLua* GetHsmHolder() const { return holder; }
    void SetHsmHolder(HSM::HsmAgentHolderLua* value) { holder = value; }

protected:
    // The holder's "name" function with the holder's table; false when the
    // table or the function is missing or the call raises (reported).
    bool AskHolder(const char* name) const;

private:
    HSM::HsmAgentHolderLua* holder = nullptr;
};

// An agent whose states tick at most once a period of the graphic loop's
// start date.
class HsmPeriodicTickAgent : public HSM::HsmAgent
{
public:
    // The clock is the engine's graphic loop time modifier (not owned).
    HsmPeriodicTickAgent(HSM::AbstractHsmAgentInitializer& initializer, const SYS::AbstractTimeModifier* clock);

    void BeforeDispatchTick() override;
    void Tick() override;

    void SetTickPeriod(float milliseconds) { tickPeriod = milliseconds; }
    float GetTickPeriod() const { return tickPeriod; }
    double GetCurrentDeltaTickTime() const { return currentTickDelta; }
    bool HasTickedThisFrame() const { return tickedThisFrame; }

private:
    const SYS::AbstractTimeModifier* clock;
    float tickPeriod = 0.0f;
    double lastTickDate = 0.0;
    bool tickedThisFrame = false;
    double currentTickDelta = 0.0;
};

class HsmMaster : public HsmPeriodicTickAgent, public HsmHoldAgent
{
public:
    using HsmPeriodicTickAgent::HsmPeriodicTickAgent;
};

class HsmMasterAi : public HsmPeriodicTickAgent, public HsmHoldAgent
{
public:
    using HsmPeriodicTickAgent::HsmPeriodicTickAgent;
};

class HsmMission : public HsmPeriodicTickAgent, public HsmHoldAgent
{
public:
    using HsmPeriodicTickAgent::HsmPeriodicTickAgent;
};

class HsmReferee : public HSM::HsmAgent, public HsmHoldAgent
{
public:
    using HSM::HsmAgent::HsmAgent;
};

// A player's visible body: animates, follows its trajectory and carries the
// player's repulsion data.
class HsmGhost : public GameTools::AnimHsmAgent, public HsmHoldAgent
{
public:
    using Contact = std::pair<std::int32_t, float>;

    using GameTools::AnimHsmAgent::AnimHsmAgent;

    virtual bool IsAuraAllowed() const { return true; }

    // The position and speed t milliseconds ahead: the trajectory's when it
    // has a current function, else the player element's physics position
    // (zero speed), else the origin.
    SPM::V3d GetPosInTime(double t) const;
    SPM::V3d GetSpeedInTime(double t) const;
    bool HasBall() const { return AskHolder("HasBall"); }
    bool HasRedCard() const { return AskHolder("HasRedCard"); }
    // The player element (not owned); none once the level deleted it.
    virtual LSD::PhysicElement* GetPlayerElement() const { return playerElement; }
    void SetPlayerElement(LSD::PhysicElement* value) { playerElement = value; }

    std::int32_t GetPlayerId() const { return playerId; }
    void SetPlayerId(std::int32_t id) { playerId = id; }
    const std::vector<Contact>& GetContacts() const { return contacts; }
    void AddContact(std::int32_t id, float weight) { contacts.emplace_back(id, weight); }
    void ClearContacts() { contacts.clear(); }
    const SPM::V3d& GetRepulsionVector() const { return repulsion; }
    void SetRepulsionVector(const SPM::V3d& value) { repulsion = value; }
    GameTools::Trajectories::Trajectory* GetTrajectory() const { return trajectory; }
    void SetTrajectory(GameTools::Trajectories::Trajectory* value) { trajectory = value; }

private:
    std::int32_t playerId = 0;
    std::vector<Contact> contacts;
    SPM::V3d repulsion{0.0f, 0.0f, 0.0f};
    GameTools::Trajectories::Trajectory* trajectory = nullptr;
    LSD::PhysicElement* playerElement = nullptr;
};

} // namespace Zandor
