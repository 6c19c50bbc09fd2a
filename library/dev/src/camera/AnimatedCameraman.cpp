/*
 * Loads named tracks of camera matrices from XML and plays one at a time. PlayAnimation picks the
 * track and resets the playback state, Compute then moves the time on, samples the track and hands
 * the matrix to SetMatrix, which may bend it towards a look target before it reaches the camera
 * node. AdvanceTime only decides whether the script's end function is due and leaves the time
 * alone; it looks ahead by one frame, so it belongs before Compute in a frame. Times are in
 * milliseconds, as the keys are.
 */
#include "library/dev/src/camera/AnimatedCameraman.h"

#include <boost/lexical_cast.hpp>

#include "library/dev/src/camera/CameraLog.h"
#include "library/dev/src/lua/ErrorReport.h"
#include "library/dev/src/lua/ScriptValues.h"
#include "platform/luaplus/LuaFunction.h"
#include "library/dev/src/spm/MathsXml.h"
#include "library/dev/src/xml/Document.h"

namespace Camera {

namespace {

void LuaAnimatedPlayAnimation(AnimatedCameraman& self, std::string animation)
{
    self.PlayAnimation(animation);
}

void LuaAnimatedPlayAnimationWithOffset(AnimatedCameraman& self, std::string animation, SPM::V3d offset)
{
    self.PlayAnimationWithOffset(animation, offset);
}

void LuaAnimatedSetOnAnimEndFunction(AnimatedCameraman& self, LuaPlus::LuaObject function)
{
    self.SetOnAnimEndFunction(function);
}

} // namespace

void AnimatedCameraman::FillLuaSide(LuaPlus::LuaObject& table)
{
    Cameraman::FillLuaSide(table);
    // Null on purpose: the pointer only tells the registration which class the functions take, and
    // no object is read through it.
    AnimatedCameraman* const self = nullptr;
    table.RegisterObjectDirect("PlayAnimation", self, &LuaAnimatedPlayAnimation);
    table.RegisterObjectDirect("PlayAnimationWithOffset", self, &LuaAnimatedPlayAnimationWithOffset);
    table.RegisterObjectDirect("SetOnAnimEndFunction", self, &LuaAnimatedSetOnAnimEndFunction);
}

// The base class decides the result. A camera without an "animations" element is valid and simply
// has no tracks, and problems inside an animation are logged and replaced by defaults instead of
// failing the camera.
bool AnimatedCameraman::ConstructFromXMLElement(const XML::Element& element)
{
    const bool result = Cameraman::ConstructFromXMLElement(element);
    const XML::Element* const list = element.FindChild("animations");
    if (!list)
        return result;
    int index = 0;
    for (const XML::Element* animation = list->FindChild("animation"); animation;
         animation = animation->FindNextSibling("animation"), ++index) {
        // Stays in force when the attribute is missing, does not parse, or is not above zero.
        float keysPerSecond = 25.0f;
        std::string text;
        // Kept apart from the value, because a file may well state 25 itself and should then not
        // be warned about.
        bool speedRead = false;
        if (animation->GetAttribute("speed", text)) {
            try {
                keysPerSecond = boost::lexical_cast<float>(text);
                speedRead = true;
            } catch (const boost::bad_lexical_cast&) {
                keysPerSecond = 25.0f;
            }
        }
        // Keys would all land at one time (or at infinity) otherwise.
        if (speedRead && !(keysPerSecond > 0.0f)) {
            keysPerSecond = 25.0f;
            speedRead = false;
        }
        if (!speedRead)
            SYS_LOG_WARN(Logger(), "AnimatedCameraman",
                         "In camera '%s' animations loading, animation N°'%i' 's speed is not a float, setting to 25 fps !",
                         name.c_str(), index);
        Track track;
        bool loop = false;
        animation->GetAttribute("loop", loop);
        track.SetLoop(loop);
        std::string animationName;
        if (!animation->GetAttribute("name", animationName)) {
            SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s' animations loading, animation N°'%i' has no name !",
                         name.c_str(), index);
            // Unnamed animations share this name, so only the first of them in a camera is kept.
            animationName = "DefaultCameraAnimName";
        }
        int key = 0;
        for (const XML::Element* mtx = animation->FindChild("mtx"); mtx; mtx = mtx->FindNextSibling("mtx"), ++key) {
            SPM::Mtx4x3 matrix;
            SPM::ReadMtx4x3FromXML(mtx, matrix);
            // Done before the flips below, which then act on unit axes.
            matrix.Orthonormalize();
            // Turns the key half way round its up axis. Two axes are negated together because
            // flipping just one would mirror the matrix.
            matrix.right *= -1.0f;
            matrix.at *= -1.0f;
            // Spreads the keys evenly from time 0: at 25 keys per second key 3 lands at 3 * 1000 /
            // 25 = 120 ms.
            track.AddKey(SPM::Key<SPM::Mtx4x3>(matrix, float(key) * 1000.0f / keysPerSecond));
        }
        // Needs the complete key list, hence after the loop.
        track.ComputeInvDeltaTimes();
        // emplace does not overwrite, so among equal names the first animation wins and the later
        // one is dropped.
        if (!animations.emplace(animationName, track).second)
            SYS_LOG_WARN(Logger(), "AnimatedCameraman",
                         "In camera '%s' animations loading, animation N°'%i' has the same name as one of the previous "
                         "animations !",
                         name.c_str(), index);
    }
    return result;
}

// The base class gets the first look, so a parameter it accepts never reaches the names below.
bool AnimatedCameraman::ReadParameter(const std::string& parameter, const std::string& value)
{
    if (Cameraman::ReadParameter(parameter, value))
        return true;
    if (parameter == "AutoRecomputeTarget")
        return ReadParameterValue(autoRecomputeTarget, value);
    if (parameter == "InterpolationRatio")
        return ReadParameterValue(interpolationRatio, value);
    return false;
}

// Blends the view direction between the track's own and the one towards the look target: ratio 0
// keeps the animation's, 1 looks straight at the target. The position is left as given, and the
// incoming up vector is reused to rebuild the rotation.
void AnimatedCameraman::SetMatrix(const SPM::Mtx4x3& matrix)
{
    SPM::Mtx4x3 placed = matrix;
    if (autoRecomputeTarget && lookTargetSet) {
        const SPM::V3d towards = (lookTarget - placed.pos).NormalizeOrZero();
        const SPM::V3d forward = SPM::V3d::Lerp(placed.at, towards, interpolationRatio);
        placed.GetRotation().SetFromAtAndUp(forward, placed.up);
    }
    camera.SetLocalMatrix(placed);
}

void AnimatedCameraman::CallEndFunction()
{
    if (endFunction.IsNil())
        return;
    // One shot: a new function set from inside the call is kept.
    const LuaPlus::LuaObject taken = endFunction;
    endFunction.Reset();
    try {
        LuaPlus::LuaFunction<void> function(taken);
        function();
    } catch (const LuaPlus::LuaException& exception) {
        // A script error is reported here and goes no further, so it can't break the frame.
        LUA::ReportException(exception);
    }
}

// Looks ahead to where Compute will take the time: with a 1000 ms track at 990 and a 16 ms frame
// at speed 1, 1006 >= 1000 and the function runs now. It also runs when paused or without a track,
// so a script waiting for the end is not left hanging.
void AnimatedCameraman::AdvanceTime(float frameTime)
{
    if (paused || !current || time + speed * frameTime >= current->GetDuration())
        CallEndFunction();
}

void AnimatedCameraman::Compute(float frameTime)
{
    if (paused || !current)
        return;
    time += speed * frameTime;
    SPM::Mtx4x3 matrix = SPM::Mtx4x3::Identity();
    keyHint = current->Evaluate(matrix, time, keyHint);
    // Added before SetMatrix, so the look direction is worked out from the shifted position.
    matrix.pos += offset;
    SetMatrix(matrix);
    // Checked after sampling, so the final pose is still shown. A loop starts again from 0 and
    // drops the overshoot: 1006 of 1000 becomes 0, not 6. A single run pauses with its time left
    // at or past the end, which keeps IsAtEnd true.
    if (time >= current->GetDuration()) {
        if (current->GetLoop())
            Restart();
        else
            paused = true;
    }
}

void AnimatedCameraman::PlayAnimation(const std::string& animation)
{
    const auto found = animations.find(animation);
    if (found == animations.end()) {
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s', there is no animation '%s' !", name.c_str(),
                     animation.c_str());
        return;
    }
    current = &found->second;
    currentName = animation;
    time = 0.0f;
    // Speed goes back to normal with each play, so SetAnimationSpeed has to come after it.
    speed = 1.0f;
    paused = false;
    keyHint = -1;
    // A step of zero places the camera on the start of the track at once instead of at the next
    // frame.
    Compute(0.0f);
}

void AnimatedCameraman::PlayAnimationWithOffset(const std::string& animation, const SPM::V3d& value)
{
    // Set first, because PlayAnimation already places the camera. The offset stays for later calls
    // of PlayAnimation too.
    offset = value;
    PlayAnimation(animation);
}

void AnimatedCameraman::PlayAnimationFromTime(const std::string& animation, float startTime)
{
    PlayAnimation(animation);
    if (!current)
        return;
    // The hint belongs to time 0, where PlayAnimation has just sampled, and the time is about to
    // jump.
    keyHint = -1;
    const float length = current->GetDuration();
    if (startTime <= length) {
        // The camera itself moves to this time at the next Compute.
        time = startTime;
    } else if (current->GetLoop()) {
        // Whole milliseconds are used for the wrap: a start of 2500 in a 1000 ms loop gives 500.
        const uint32_t divisor = uint32_t(length);
        // A track shorter than a millisecond has no period to wrap by.
        time = divisor == 0 ? 0.0f : float(uint32_t(startTime) % divisor);
    } else {
        // A start past the end of a track that doesn't loop leaves it paused at its beginning.
        SetIsPaused(true);
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s', animation '%s' 's length < time !", name.c_str(),
                     animation.c_str());
    }
}

void AnimatedCameraman::Pause()
{
    if (!current) {
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s', there is no animation playing !", name.c_str());
        return;
    }
    SetIsPaused(true);
}

void AnimatedCameraman::Continue()
{
    if (!current) {
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s', there is no animation paused !", name.c_str());
        return;
    }
    SetIsPaused(false);
}

// The flag is stored even when there is nothing to pause; only the warning depends on the track.
void AnimatedCameraman::SetIsPaused(bool value)
{
    paused = value;
    if (!current)
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "There is no animation playing for camera '%s' !", name.c_str());
}

void AnimatedCameraman::SetAnimationSpeed(float value)
{
    if (!current) {
        SYS_LOG_WARN(Logger(), "AnimatedCameraman", "In camera '%s', no animation is playing !", name.c_str());
        return;
    }
    speed = value;
}

// Rewinds and resumes, but unlike PlayAnimation keeps the speed. Compute uses it for loops.
void AnimatedCameraman::Restart()
{
    if (!current)
        return;
    time = 0.0f;
    keyHint = -1;
    SetIsPaused(false);
}

void AnimatedCameraman::SetLookTarget(const SPM::V3d& point)
{
    lookTarget = point;
    lookTargetSet = true;
}

} // namespace Camera
