/*
 * Turns definitions from Lua tables or XML into paths and answers where a path is at a given share
 * of its run. GetPercentAtTime makes a time into that share, and the shape's GetPosAtPercent makes
 * the share into a point. The Lua route reads period and start date along with the shape, while
 * the XML route reads the shape alone and leaves the period to the manager. A composite finds its
 * parts by name and measures them as it appends them, so they must be registered before it is
 * read.
 */
#include "meridel/src/Trajectory.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include <boost/lexical_cast.hpp>

#include "library/dev/src/lsd/Element.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/lua/ObjectWithLuaSide.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "meridel/src/ElementAxes.h"
#include "meridel/src/MeridelLog.h"
#include "meridel/src/TrajectoryManager.h"
#include "library/dev/src/xml/Document.h"

namespace Meridel {

namespace {

void LuaTrajectorySetTarget(TrajectoryTarget& self, LuaPlus::LuaObject element)
{
    self.SetTarget(LUA::GetObjectFromTable<LSD::Element>(element));
}

// Squared lengths below this count as no length.
constexpr float kTrajectoryTinySquare = 0.0001f;

// A length under 0.01 comes out as exactly 0: an offset of 0.005 squares to 0.000025, below the
// limit. A composite then treats such a part as having no span.
float LengthOrZero(const SPM::V3d& v)
{
    const float square = v.GetSquaredLength();
    return square < kTrajectoryTinySquare ? 0.0f : std::sqrt(square);
}

} // namespace

void Trajectory::BindToLua(LuaPlus::LuaObject& table)
{
    ObjectWithLua::BindToLua(table);
    Trajectory* const self = nullptr;
    table.RegisterObjectDirect("GetLength", self, &Trajectory::GetLength);
    table.RegisterObjectDirect("GetPosAtPercent", self, &Trajectory::GetPosAtPercent);
}

bool Trajectory::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    // Goes through a local and SetPeriod, so a 0 or negative period from a script cannot reach the
    // divisor in GetPercentAtTime.
    float value = period;
    LUA::GetTableField(value, "period", table);
    SetPeriod(value);
    LUA::GetTableField(startDate, "startDate", table);
    return true;
}

void Trajectory::SetPeriod(float value)
{
    // NaN fails this test too. The manager depends on the refusal: it passes -1 when it has no
    // period to give, and the current one stays.
    if (value > 0.0f)
        period = value;
}

float Trajectory::GetPercentAtTime(float time) const
{
    // Dropping the whole periods restarts the path: with start date 1 and period 4, time 11 gives
    // 2.5 and returns 0.5. Time 0 lies before the start date and returns -0.25.
    double whole = 0.0;
    return float(std::modf(double(time - startDate) / double(period), &whole));
}

SPM::V3d Trajectory::ReadVector(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : text) {
        // Only the space character separates. Doubled spaces do no harm because empty tokens are
        // dropped, but a tab stays inside its token.
        if (c == ' ') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty())
        tokens.push_back(token);
    if (tokens.size() != 3) {
        SYS_LOG_ERROR(Logger("Trajectory"), "Trajectory",
                      "Vector '%s' in trajectory definition has a bad number of values !", text.c_str());
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    }
    SPM::V3d v(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        try {
            v[i] = boost::lexical_cast<float>(tokens[i]);
        } catch (const boost::bad_lexical_cast&) {
            // One bad value drops the components already read as well. Unlike in ReadNumber, the
            // exception ends here.
            SYS_LOG_ERROR(Logger("Trajectory"), "Trajectory",
                          "Value '%s' could not be read as a number in trajectory definition !", tokens[i].c_str());
            return SPM::V3d(0.0f, 0.0f, 0.0f);
        }
    }
    return v;
}

bool Trajectory::ReadNumber(const std::string& text, const char* what, float& out)
{
    try {
        out = boost::lexical_cast<float>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        // Only an overflow is the definition's own refusal; other text ends the file.
        char* end = nullptr;
        // Reading the text again as a double tells the failures apart: 1e39 is a complete number
        // above FLT_MAX and returns false, while "12x" leaves a character over and the exception
        // goes on to the caller. In both cases out keeps its old value.
        const double value = std::strtod(text.c_str(), &end);
        const bool whole = end != text.c_str() && *end == '\0';
        if (!whole || !(std::fabs(value) > double(FLT_MAX)))
            throw;
        SYS_LOG_WARN(Logger("Trajectory"), "Trajectory",
                     "%s '%s' in trajectory definition is too large for a number: trajectory refused", what,
                     text.c_str());
        return false;
    }
}

SPM::V3d Trajectory::ReadVectorChild(const XML::Element& child)
{
    return ReadVector(child.GetText());
}

bool TrajectoryStatic::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    LUA::GetTableField(position, "pos", table);
    return true;
}

bool TrajectoryStatic::ConstructFromElement(const XML::Element& element)
{
    const XML::Element* const pos = element.FindChild("pos");
    if (!pos) {
        SYS_LOG_ERROR(Logger("TrajectoryStatic"), "TrajectoryStatic", "TrajectoryStatic without pos !?!");
        return false;
    }
    // A malformed pos does not fail the construction: the point becomes the zero vector.
    position = ReadVectorChild(*pos);
    return true;
}

bool TrajectoryArc::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    LUA::GetTableField(center, "center", table);
    LUA::GetTableField(start, "start", table);
    LUA::GetTableField(normal, "normal", table);
    LUA::GetTableField(angle, "angle", table);
    return true;
}

bool TrajectoryArc::ConstructFromElement(const XML::Element& element)
{
    // Names and targets are paired by index, so both lists must keep the same order. A missing
    // child returns with earlier fields already written, and the manager then discards the object.
    const char* const names[] = {"center", "start", "normal"};
    SPM::V3d* const targets[] = {&center, &start, &normal};
    for (int i = 0; i < 3; ++i) {
        const XML::Element* const child = element.FindChild(names[i]);
        if (!child) {
            SYS_LOG_ERROR(Logger("TrajectoryArc"), "TrajectoryArc", "TrajectoryArc without %s !?!", names[i]);
            return false;
        }
        *targets[i] = ReadVectorChild(*child);
    }
    const XML::Element* const angleChild = element.FindChild("angle");
    if (!angleChild) {
        SYS_LOG_ERROR(Logger("TrajectoryArc"), "TrajectoryArc", "TrajectoryArc without angle !?!");
        return false;
    }
    // An unreadable angle throws: the whole file's reading ends.
    return ReadNumber(angleChild->GetText(), "Angle", angle);
}

SPM::V3d TrajectoryArc::GetPosAtPercent(float percent)
{
    SPM::Mtx3 rotation;
    // Rotates the start's offset from the center, then adds the center back. The percent is not
    // clamped, so 1.5 turns half an angle past the end.
    rotation.SetFromAxisAngle(normal, angle * percent);
    return (start - center) * rotation + center;
}

float TrajectoryArc::GetLength()
{
    // The angle counts as degrees here: radius 2 and angle 90 give about 3.14. Without the
    // absolute value a negative angle would make a composite's running totals fall.
    return LengthOrZero(start - center) * std::fabs(angle) * float(M_PI) / 180.0f;
}

bool TrajectoryStraight::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    LUA::GetTableField(startPosition, "startPos", table);
    LUA::GetTableField(endPosition, "endPos", table);
    return true;
}

bool TrajectoryStraight::ConstructFromElement(const XML::Element& element)
{
    const XML::Element* const startChild = element.FindChild("startPos");
    if (!startChild) {
        SYS_LOG_ERROR(Logger("TrajectoryStraight"), "TrajectoryStraight", "TrajectoryStraight without start !?!");
        return false;
    }
    startPosition = ReadVectorChild(*startChild);
    const XML::Element* const endChild = element.FindChild("endPos");
    if (!endChild) {
        SYS_LOG_ERROR(Logger("TrajectoryStraight"), "TrajectoryStraight", "TrajectoryStraight without end !?!");
        return false;
    }
    endPosition = ReadVectorChild(*endChild);
    return true;
}

SPM::V3d TrajectoryStraight::GetPosAtPercent(float percent)
{
    return startPosition + (endPosition - startPosition) * percent;
}

float TrajectoryStraight::GetLength()
{
    return LengthOrZero(endPosition - startPosition);
}

void TrajectoryTarget::BindToLua(LuaPlus::LuaObject& table)
{
    Trajectory::BindToLua(table);
    table.RegisterObjectDirect("SetTarget", static_cast<TrajectoryTarget*>(nullptr), &LuaTrajectorySetTarget);
}

bool TrajectoryTarget::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    relativePosition = SPM::V3d(0.0f, 0.0f, 0.0f);
    LUA::GetTableField(relativePosition, "relativePos", table);
    LUA::GetTableField(hotPointName, "hotPoint", table);
    return true;
}

void TrajectoryTarget::SetTarget(LSD::Element* value)
{
    // Cut first, so the old element's destruction can no longer clear pointers that belong to the
    // new one.
    elementGone.disconnect();
    element = value;
    physicElement = dynamic_cast<LSD::PhysicElement*>(value);
    if (value)
        elementGone = value->ConnectOnDestroyed([this] {
            // Both pointers name the same object, so both must go, or GetTargetPos would still
            // reach for the destroyed element. The connection is scoped and ends with the
            // trajectory, which keeps the captured pointer valid.
            element = nullptr;
            physicElement = nullptr;
        });
    // Only the hot point's height is used: a configured y of 1, a hot point at 12 and a target at
    // 10 give a relative y of 3. GetTargetPos needs the pointers set above.
    SPM::Mtx4x3 hotPoint;
    if (element && !hotPointName.empty() && element->GetHotPoint(hotPointName, hotPoint))
        relativePosition.y += hotPoint.pos.y - GetTargetPos().y;
}

SPM::V3d TrajectoryTarget::GetTargetPos()
{
    // A physics body takes precedence over the element's own world position.
    if (physicElement && physicElement->GetBody())
        return physicElement->GetPhysicPos();
    if (element)
        return element->GetWorldPosition();
    return SPM::V3d(0.0f, 0.0f, 0.0f);
}

SPM::V3d TrajectoryTarget::GetTargetUp()
{
    return ElementUp(element, physicElement);
}

SPM::V3d TrajectoryTarget::GetTargetAt()
{
    return ElementAt(element, physicElement);
}

SPM::Mtx3 TrajectoryTarget::GetTargetOrientation()
{
    return ElementOrientation(element, physicElement);
}

SPM::V3d TrajectoryTarget::GetPosAtPercent(float)
{
    // The relative position turns with the target before it is added, so it stays fixed in the
    // target's axes. The percent has no effect.
    return GetTargetPos() + relativePosition * GetTargetOrientation();
}

bool TrajectorySpline::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    return false;
}

bool TrajectoryComposite::ConstructFromConfig(const LuaPlus::LuaObject& table)
{
    Trajectory::ConstructFromConfig(table);
    const LuaPlus::LuaObject references = table["trajectoryrefs"];
    if (!references.IsTable())
        return true;
    // Reads from index 1 to the first nil. Empty names and entries that are not strings are passed
    // over, but an unknown name fails the whole set.
    for (int i = 1;; ++i) {
        const LuaPlus::LuaObject name = references[i];
        if (name.IsNil())
            break;
        if (!name.IsString() || name.StrLen() == 0)
            continue;
        if (!AppendByName(name.GetString()))
            return false;
    }
    return true;
}

bool TrajectoryComposite::ConstructFromElement(const XML::Element& element)
{
    for (const XML::Element* ref = element.FindChild("trajectoryref"); ref;
         ref = ref->FindNextSibling("trajectoryref")) {
        std::string name;
        if (!ref->GetAttribute("name", name)) {
            SYS_LOG_ERROR(Logger("TrajectoryComposite"), "TrajectoryComposite",
                          "Found a trajectoryref with no name attribute !");
            return false;
        }
        if (!AppendByName(name))
            return false;
    }
    return true;
}

bool TrajectoryComposite::AppendByName(const std::string& name)
{
    Trajectory* const part = manager.GetTrajectory(name);
    if (!part) {
        SYS_LOG_ERROR(Logger("TrajectoryComposite"), "TrajectoryComposite", "Couldn't not find trajectory '%s' !",
                      name.c_str());
        return false;
    }
    // The manager keeps ownership and the set stores a plain pointer, so a part must outlive its
    // use here.
    Append(*part);
    return true;
}

void TrajectoryComposite::Append(Trajectory& part)
{
    if (!parts.empty()) {
        // Compared axis by axis, with a gap allowed in proportion to the end coordinate: at 100, a
        // gap of 0.0005 passes and 0.01 does not. An end coordinate of 0 is replaced as divisor,
        // which avoids dividing by zero.
        const SPM::V3d end = parts.back()->GetPosAtPercent(1.0f);
        const SPM::V3d begin = part.GetPosAtPercent(0.0f);
        for (int i = 0; i < 3; ++i) {
            const float divisor = end[i] == 0.0f ? 0.00001f : std::fabs(end[i]);
            if (std::fabs(begin[i] - end[i]) / divisor > 0.00001f) {
                SYS_LOG_ERROR(Logger("TrajectoryComposite"), "TrajectoryComposite",
                              "New trajectory does not connect to the previous one !");
                return;
            }
        }
    }
    parts.push_back(&part);
    // Lengths are taken once, here: parts of 2 and 3 store totals of 2 and 5, and a later change
    // to a part is not seen.
    totalLength += part.GetLength();
    cumulativeLengths.push_back(totalLength);
}

SPM::V3d TrajectoryComposite::GetPosAtPercent(float percent)
{
    if (parts.empty())
        return SPM::V3d(0.0f, 0.0f, 0.0f);
    if (percent > 1.0f)
        return parts.back()->GetPosAtPercent(1.0f);
    const float distance = totalLength * percent;
    std::size_t index = 0;
    // Stops at the first part whose running total reaches the distance. A negative percent stays
    // on the first part and is passed on as negative.
    while (index + 1 < parts.size() && cumulativeLengths[index] < distance)
        ++index;
    const float before = index == 0 ? 0.0f : cumulativeLengths[index - 1];
    const float span = cumulativeLengths[index] - before;
    if (span <= 0.0f)
        return parts[index]->GetPosAtPercent(0.0f);
    // With lengths 2 and 3, percent 0.5 is distance 2.5, which falls in the second part at (2.5 -
    // 2) / 3, about 0.17.
    return parts[index]->GetPosAtPercent((distance - before) / span);
}

} // namespace Meridel
