#pragma once

#include <cstdint>
#include <limits>

#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/spm/V3d.h"

namespace Zandor {

// The parameters a script hands to every timing computation: the player's
// reach and jump abilities, the ball's size, the ball-attach offsets and the
// switches between variants. Built fresh for each call, never stored.
struct PlayerTimingDef
{
    double _heightToTakeBallGround = 0.0;
    double _heightToTakeBallJump = 0.0;
    bool _canJump = false;
    SPM::V3d _posDestBallAttached = SPM::V3d::Zero();
    SPM::V3d _posSrcStandBallAttached = SPM::V3d::Zero();
    SPM::V3d _posSrcJumpBallAttached = SPM::V3d::Zero();
    double _impulsionAnimDuration = 0.0;
    double _takeBallStandAnimDuration = 0.0;
    double _takeBallJumpAnimDuration = 0.0;
    double _endActionAnimDurationNoJump = 0.0;
    double _endActionAnimDurationJump = 0.0;
    double _maxJumpHeight = 0.0;
    double _minJumpHeight = 0.0;
    double _distanceMaxToTakeBall = 0.0;
    bool _canInteractOnGround = false;
    bool _lookAtDest = false;
    double _ballRadius = 0.0;
    double _distanceMaxMustDoAction = std::numeric_limits<double>::infinity();
    double _ghostHavingBallCollisionRadius = 0.0;
    SPM::V3d _dirAtGhostHavingBall = SPM::V3d::Zero();
    double _g = 0.0;
    // From here on a missing or mistyped key resets the field.
    bool _useFirstInterception = false;
    double _maxHorizontalJumpSpeed = 0.0;
    double _maxVerticalJumpSpeed = 0.0;
    double _maxJumpSpeed = 0.0;
    double _maxWaitingDuration = 0.0;
    bool _isInShootTrajectory = false;
    bool _useOnlyDistanceToCheckValidity = false;
    // Not 0 switches the tick offset on; the value itself is not used.
    double _deltaTickTime = 0.0;

    // Key by key; wrongly typed keys keep the field, or reset it for the
    // fields from _useFirstInterception on.
    void ReadFromLua(const LuaPlus::LuaObject& table);
};

// One way of meeting the ball that a script offers a player timing, with
// what the computation found for it.
struct Interception
{
    double _sqrDistance = 0.0;
    SPM::V3d _intersectionPos = SPM::V3d::Zero();
    double _intersectionTime = 0.0;
    bool _canInteractWithBall = false;
    bool _mustDoAction = false;
    bool _hasFoundIntercept = false;
    SPM::V3d _intersectionSrcPos = SPM::V3d::Zero();
    SPM::V3d _intersectionDestPos = SPM::V3d::Zero();
    SPM::V3d _posSrcBallAttached = SPM::V3d::Zero();
    double _endActionDuration = 0.0;
    double _endActionAnimDuration = 0.0;
    double _minDuration = 0.0;
    double _jumpHeight = 0.0;
    double _interceptRadius = 0.0;
    double _cylinderHeight = 0.0;
    double _takeBallDuration = 0.0;
    double _takeBallDate = 0.0;
    bool _mustJump = false;
    double _jumpDate = 0.0;
    double _jumpTopDuration = 0.0;
    double _endActionDate = 0.0;
    SPM::V3d _endActionPos = SPM::V3d::Zero();
    SPM::V3d _jumpSpeed = SPM::V3d::Zero();
    std::int32_t _interceptType = 0;

    // Every key kept when absent or mistyped; "_interceptType" truncated.
    void ReadFromLua(const LuaPlus::LuaObject& table);
};

} // namespace Zandor
