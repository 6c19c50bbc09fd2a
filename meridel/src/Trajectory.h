#pragma once

#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/spm/Mtx3.h"
#include "library/dev/src/spm/V3d.h"
#include "meridel/src/ObjectWithLua.h"

namespace LSD {
class Element;
class PhysicElement;
} // namespace LSD

namespace XML {
class Element;
}

namespace Meridel {

class TrajectoryManager;

// A named path giving a point for every moment, run through once a period.
class Trajectory : public ObjectWithLua
{
public:
    Trajectory() = default;
    ~Trajectory() override = default;

    void BindToLua(LuaPlus::LuaObject& table) override;
    // "period" and "startDate"; a period of 0 or less is kept out, since the
    // time is divided by it.
    virtual bool ConstructFromConfig(const LuaPlus::LuaObject& table);
    virtual bool ConstructFromElement(const XML::Element& element) = 0;
    virtual SPM::V3d GetPosAtPercent(float percent) = 0;
    virtual float GetLength() = 0;

    // The fractional part of (time - start date) / period, with its sign.
    float GetPercentAtTime(float time) const;
    SPM::V3d GetPosAtTime(float time) { return GetPosAtPercent(GetPercentAtTime(time)); }

    float GetStartDate() const { return startDate; }
    void SetStartDate(float value) { startDate = value; }
    float GetPeriod() const { return period; }
    // Values of 0 or less are refused.
    void SetPeriod(float value);

    // Exactly three numbers separated by blanks; anything else is logged and
    // reads the zero vector.
    static SPM::V3d ReadVector(const std::string& text);
    static SPM::V3d ReadVectorChild(const XML::Element& child);
    // A number of a trajectory definition. False, with a WARN naming what it
    // is, for a number too large for a float; text that is no number throws.
    static bool ReadNumber(const std::string& text, const char* what, float& out);

protected:
    float startDate = 0.0f;
    float period = 1.0f;
};

class TrajectoryStatic : public Trajectory
{
public:
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;
    SPM::V3d GetPosAtPercent(float) override { return position; }
    float GetLength() override { return 0.0f; }

private:
    SPM::V3d position{0.0f, 0.0f, 0.0f};
};

class TrajectoryArc : public Trajectory
{
public:
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;
    SPM::V3d GetPosAtPercent(float percent) override;
    float GetLength() override;

private:
    SPM::V3d center{0.0f, 0.0f, 0.0f};
    SPM::V3d start{0.0f, 0.0f, 0.0f};
    SPM::V3d normal{0.0f, 0.0f, 0.0f};
    float angle = 0.0f;
};

class TrajectoryStraight : public Trajectory
{
public:
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;
    // Not clamped: outside 0..1 the segment is extended.
    SPM::V3d GetPosAtPercent(float percent) override;
    float GetLength() override;

private:
    SPM::V3d startPosition{0.0f, 0.0f, 0.0f};
    SPM::V3d endPosition{0.0f, 0.0f, 0.0f};
    SPM::V3d up{0.0f, 1.0f, 0.0f};
};

// A point carried by a level element.
class TrajectoryTarget : public Trajectory
{
public:
    void BindToLua(LuaPlus::LuaObject& table) override;
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element&) override { return true; }
    SPM::V3d GetPosAtPercent(float percent) override;
    float GetLength() override { return 0.0f; }
    virtual SPM::V3d GetTargetPos();
    virtual SPM::V3d GetTargetUp();
    virtual SPM::V3d GetTargetAt();
    virtual SPM::Mtx3 GetTargetOrientation();

    // Each call with a hot point raises the relative position again.
    void SetTarget(LSD::Element* value);
    const SPM::V3d& GetRelativePosition() const { return relativePosition; }

private:
    LSD::Element* element = nullptr;
    LSD::PhysicElement* physicElement = nullptr;
    // The target's destruction clears `element`.
    boost::signals2::scoped_connection elementGone;
    std::string hotPointName;
    SPM::V3d relativePosition{0.0f, 0.0f, 0.0f};
};

// Never constructed: both construction steps fail.
class TrajectorySpline : public Trajectory
{
public:
    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element&) override { return false; }
    SPM::V3d GetPosAtPercent(float) override { return SPM::V3d(0.0f, 0.0f, 0.0f); }
    float GetLength() override { return length; }

private:
    std::vector<SPM::V3d> points;
    float length = 0.0f;
};

// A chain of the manager's trajectories, each starting where the last ends.
class TrajectoryComposite : public Trajectory
{
public:
    explicit TrajectoryComposite(TrajectoryManager& manager) : manager(manager) {}

    bool ConstructFromConfig(const LuaPlus::LuaObject& table) override;
    bool ConstructFromElement(const XML::Element& element) override;
    // An empty set answers zero, a percent beyond 1 its end point, and a part
    // of no length its start.
    SPM::V3d GetPosAtPercent(float percent) override;
    float GetLength() override { return totalLength; }

    std::size_t GetPartCount() const { return parts.size(); }

private:
    // False when the name is unknown; a part that does not connect is left
    // out, which is no failure.
    bool AppendByName(const std::string& name);
    void Append(Trajectory& part);

    std::vector<Trajectory*> parts;
    std::vector<float> cumulativeLengths;
    float totalLength = 0.0f;
    TrajectoryManager& manager;
};

} // namespace Meridel
