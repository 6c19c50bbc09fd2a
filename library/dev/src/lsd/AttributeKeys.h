/*
 * Declares the attribute keys as extern constants, so that all code including this header shares
 * the one set defined in AttributeKeys.cpp. They are passed to AttributeHolder's methods, which
 * hash a key by its symbol index.
 */
#pragma once

#include "library/dev/src/sys/Symbol.h"

// The attribute keys the engine itself reads and writes. They are interned
// during static initialisation, in this order, and never change; engine
// code compares these symbols rather than their texts.
namespace LSD::Key {

// extern matters here: a plain const at namespace scope would be a separate object in each
// translation unit.
extern const SYS::Symbol CanBePointed;
extern const SYS::Symbol NoPicking;
extern const SYS::Symbol CanBeClicked;
extern const SYS::Symbol IsHighlighted;
extern const SYS::Symbol IsOutlined;
extern const SYS::Symbol IsOutlinedOnRenderNow;
extern const SYS::Symbol ClickAnimation;
extern const SYS::Symbol CanWalk;
extern const SYS::Symbol IsWalking;
extern const SYS::Symbol IsWalkingForward;
extern const SYS::Symbol IsWalkingBackward;
extern const SYS::Symbol IsRotatingRight;
extern const SYS::Symbol IsRotatingLeft;
extern const SYS::Symbol CurrentSpeed;
extern const SYS::Symbol IsInRunningMode;
extern const SYS::Symbol RotationSpeed;
// A new key needs a definition in AttributeKeys.cpp as well; without it, code using the key
// compiles but does not link.
extern const SYS::Symbol AnimCounterDone;
extern const SYS::Symbol AnimSpeed;
extern const SYS::Symbol ComputeEvenIfInvisible;
extern const SYS::Symbol Animation;
extern const SYS::Symbol MotionPathToFollow;
extern const SYS::Symbol KeepMotionPathOrientation;
extern const SYS::Symbol IsInElementDisplay;
extern const SYS::Symbol IsTransparent;
extern const SYS::Symbol IsGhosted;
extern const SYS::Symbol IsInvisible;
extern const SYS::Symbol CastShadow;
extern const SYS::Symbol IsAlwaysVisible;
extern const SYS::Symbol IsSkyBox;
extern const SYS::Symbol AttachToCamera;
extern const SYS::Symbol AutoFaceCamera;
extern const SYS::Symbol FadeOnCameraProximity;
extern const SYS::Symbol Texture;
extern const SYS::Symbol Shader;
extern const SYS::Symbol LightMapTexture;
extern const SYS::Symbol uOffset;
extern const SYS::Symbol vOffset;
extern const SYS::Symbol uSize;
extern const SYS::Symbol vSize;
extern const SYS::Symbol IsLand;
extern const SYS::Symbol IsCheckPoint;
extern const SYS::Symbol IsTrigger;
extern const SYS::Symbol IsChangeLevel;
extern const SYS::Symbol IsPhysicTrigger;
extern const SYS::Symbol IsDistanceTrigger;
extern const SYS::Symbol IsClickTrigger;
extern const SYS::Symbol IsCutSceneLauncher;
extern const SYS::Symbol IsMale;
extern const SYS::Symbol IsFemale;
extern const SYS::Symbol IsHuman;
extern const SYS::Symbol IsPlayer;
extern const SYS::Symbol IsNPC;
extern const SYS::Symbol RealName;
extern const SYS::Symbol Title;
extern const SYS::Symbol LoadingPriority;
extern const SYS::Symbol UniqueId;
extern const SYS::Symbol ParentUniqueId;
// The order of these declarations has no effect at run time. The definitions decide the order of
// interning, and the two lists are kept alike for reading.
extern const SYS::Symbol HasAmbientSound;

} // namespace LSD::Key
