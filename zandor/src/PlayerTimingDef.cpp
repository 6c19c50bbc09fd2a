/*
 * Copies the fields of a Lua table into the two structs that carry a timing computation's
 * parameters and its candidate meetings with the ball. Each ReadFromLua goes through its keys one
 * at a time and changes the struct in place, so the values already there act as defaults. The
 * local helpers test the type before they write, and a refused value is dropped without any
 * report. Only the interception type needs extra care, because it narrows a Lua number to 32 bits.
 */
#include "zandor/src/PlayerTimingDef.h"

#include <cmath>

#include "zandor/src/TrajectoryFunction.h"

namespace Zandor {

namespace {

// Anything but a table gives an empty object here, so the callers' type tests turn it down and no
// lookup is tried on a value that has no keys.
LuaPlus::LuaObject Key(const LuaPlus::LuaObject& table, const char* key)
{
    return table.IsTable() ? table.GetByName(key) : LuaPlus::LuaObject();
}

// The target is its own default: if it holds 1.5, a key with the number 2 makes it 2, while a
// missing key or a boolean leaves 1.5.
void KeepNumber(const LuaPlus::LuaObject& table, const char* key, double& target)
{
    const LuaPlus::LuaObject value = Key(table, key);
    if (value.IsNumber())
        target = value.GetNumber();
}

void KeepBoolean(const LuaPlus::LuaObject& table, const char* key, bool& target)
{
    const LuaPlus::LuaObject value = Key(table, key);
    if (value.IsBoolean())
        target = value.GetBoolean();
}

} // namespace

// The key strings are the contract with the scripts. A key renamed on one side only raises no
// error; the field just goes without its value.
void PlayerTimingDef::ReadFromLua(const LuaPlus::LuaObject& table)
{
    KeepNumber(table, "_heightToTakeBallGround", _heightToTakeBallGround);
    KeepNumber(table, "_heightToTakeBallJump", _heightToTakeBallJump);
    KeepBoolean(table, "_canJump", _canJump);
    ReadVector(table, "_posDestBallAttached", _posDestBallAttached);
    ReadVector(table, "_posSrcStandBallAttached", _posSrcStandBallAttached);
    ReadVector(table, "_posSrcJumpBallAttached", _posSrcJumpBallAttached);
    KeepNumber(table, "_impulsionAnimDuration", _impulsionAnimDuration);
    KeepNumber(table, "_takeBallStandAnimDuration", _takeBallStandAnimDuration);
    KeepNumber(table, "_takeBallJumpAnimDuration", _takeBallJumpAnimDuration);
    KeepNumber(table, "_endActionAnimDurationNoJump", _endActionAnimDurationNoJump);
    KeepNumber(table, "_endActionAnimDurationJump", _endActionAnimDurationJump);
    KeepNumber(table, "_maxJumpHeight", _maxJumpHeight);
    KeepNumber(table, "_minJumpHeight", _minJumpHeight);
    KeepNumber(table, "_distanceMaxToTakeBall", _distanceMaxToTakeBall);
    KeepBoolean(table, "_canInteractOnGround", _canInteractOnGround);
    KeepBoolean(table, "_lookAtDest", _lookAtDest);
    KeepNumber(table, "_ballRadius", _ballRadius);
    KeepNumber(table, "_distanceMaxMustDoAction", _distanceMaxMustDoAction);
    KeepNumber(table, "_ghostHavingBallCollisionRadius", _ghostHavingBallCollisionRadius);
    ReadVector(table, "_dirAtGhostHavingBall", _dirAtGhostHavingBall);
    KeepNumber(table, "_g", _g);
    // On a fresh def these helpers and the Keep ones end alike, since the fields start at 0 or
    // false. The difference shows when one def is read twice: here the first table's value does
    // not survive a second table without the key.
    ReadBoolean(table, "_useFirstInterception", _useFirstInterception);
    ReadNumber(table, "_maxHorizontalJumpSpeed", _maxHorizontalJumpSpeed);
    ReadNumber(table, "_maxVerticalJumpSpeed", _maxVerticalJumpSpeed);
    ReadNumber(table, "_maxJumpSpeed", _maxJumpSpeed);
    ReadNumber(table, "_maxWaitingDuration", _maxWaitingDuration);
    ReadBoolean(table, "_isInShootTrajectory", _isInShootTrajectory);
    ReadBoolean(table, "_useOnlyDistanceToCheckValidity", _useOnlyDistanceToCheckValidity);
    ReadNumber(table, "_deltaTickTime", _deltaTickTime);
}

// Result fields such as _takeBallDate are read as well as inputs, so a script's table can preset
// them.
void Interception::ReadFromLua(const LuaPlus::LuaObject& table)
{
    KeepNumber(table, "_sqrDistance", _sqrDistance);
    ReadVector(table, "_intersectionPos", _intersectionPos);
    KeepNumber(table, "_intersectionTime", _intersectionTime);
    KeepBoolean(table, "_canInteractWithBall", _canInteractWithBall);
    KeepBoolean(table, "_mustDoAction", _mustDoAction);
    KeepBoolean(table, "_hasFoundIntercept", _hasFoundIntercept);
    ReadVector(table, "_intersectionSrcPos", _intersectionSrcPos);
    ReadVector(table, "_intersectionDestPos", _intersectionDestPos);
    ReadVector(table, "_posSrcBallAttached", _posSrcBallAttached);
    KeepNumber(table, "_endActionDuration", _endActionDuration);
    KeepNumber(table, "_endActionAnimDuration", _endActionAnimDuration);
    KeepNumber(table, "_minDuration", _minDuration);
    KeepNumber(table, "_jumpHeight", _jumpHeight);
    KeepNumber(table, "_cylinderHeight", _cylinderHeight);
    KeepNumber(table, "_interceptRadius", _interceptRadius);
    KeepNumber(table, "_takeBallDuration", _takeBallDuration);
    KeepNumber(table, "_takeBallDate", _takeBallDate);
    KeepBoolean(table, "_mustJump", _mustJump);
    KeepNumber(table, "_jumpDate", _jumpDate);
    KeepNumber(table, "_jumpTopDuration", _jumpTopDuration);
    KeepNumber(table, "_endActionDate", _endActionDate);
    ReadVector(table, "_endActionPos", _endActionPos);
    ReadVector(table, "_jumpSpeed", _jumpSpeed);
    const LuaPlus::LuaObject type = Key(table, "_interceptType");
    if (type.IsNumber()) {
        // Out of range or not finite: the 32-bit type cannot hold it.
        const double value = std::trunc(type.GetNumber());
        // Truncating before the test lets 2147483647.9 in as 2147483647, while 2147483648 is
        // refused and the field keeps its value; -0.7 becomes 0. The test has to precede the cast,
        // as converting an out-of-range double to an integer is undefined.
        if (std::isfinite(value) && value >= -2147483648.0 && value <= 2147483647.0)
            _interceptType = static_cast<std::int32_t>(value);
    }
}

} // namespace Zandor
