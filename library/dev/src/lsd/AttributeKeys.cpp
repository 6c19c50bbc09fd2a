/*
 * Defines the shared key symbols, each interned from a text spelled like its variable. Data files
 * and scripts reach the same attributes through that text, so renaming one means changing the text
 * in them too. The header has to be included here: without its extern declarations these constants
 * would be local to this translation unit. Static objects in other translation units have no fixed
 * order against these, so their constructors cannot rely on the keys being set.
 */
#include "library/dev/src/lsd/AttributeKeys.h"

namespace LSD::Key {

// One translation unit, so the order of interning is the order below.
const SYS::Symbol CanBePointed = SYS::Symbol::FromCString("CanBePointed");
const SYS::Symbol NoPicking = SYS::Symbol::FromCString("NoPicking");
const SYS::Symbol CanBeClicked = SYS::Symbol::FromCString("CanBeClicked");
// For a key used as a flag, HasAttribute is true for any value but 0, and SetBoolAttribute with
// false erases the entry.
const SYS::Symbol IsHighlighted = SYS::Symbol::FromCString("IsHighlighted");
const SYS::Symbol IsOutlined = SYS::Symbol::FromCString("IsOutlined");
const SYS::Symbol IsOutlinedOnRenderNow = SYS::Symbol::FromCString("IsOutlinedOnRenderNow");
const SYS::Symbol ClickAnimation = SYS::Symbol::FromCString("ClickAnimation");
const SYS::Symbol CanWalk = SYS::Symbol::FromCString("CanWalk");
const SYS::Symbol IsWalking = SYS::Symbol::FromCString("IsWalking");
// Forward and backward are separate entries: setting one does not clear the other in the holder.
const SYS::Symbol IsWalkingForward = SYS::Symbol::FromCString("IsWalkingForward");
const SYS::Symbol IsWalkingBackward = SYS::Symbol::FromCString("IsWalkingBackward");
const SYS::Symbol IsRotatingRight = SYS::Symbol::FromCString("IsRotatingRight");
const SYS::Symbol IsRotatingLeft = SYS::Symbol::FromCString("IsRotatingLeft");
const SYS::Symbol CurrentSpeed = SYS::Symbol::FromCString("CurrentSpeed");
const SYS::Symbol IsInRunningMode = SYS::Symbol::FromCString("IsInRunningMode");
const SYS::Symbol RotationSpeed = SYS::Symbol::FromCString("RotationSpeed");
// AttributeHolder::IncreaseAnimCounterDone adds to this one. A sum of exactly 0 removes the entry,
// which then reads as 0 again.
const SYS::Symbol AnimCounterDone = SYS::Symbol::FromCString("AnimCounterDone");
const SYS::Symbol AnimSpeed = SYS::Symbol::FromCString("AnimSpeed");
const SYS::Symbol ComputeEvenIfInvisible = SYS::Symbol::FromCString("ComputeEvenIfInvisible");
const SYS::Symbol Animation = SYS::Symbol::FromCString("Animation");
const SYS::Symbol MotionPathToFollow = SYS::Symbol::FromCString("MotionPathToFollow");
const SYS::Symbol KeepMotionPathOrientation = SYS::Symbol::FromCString("KeepMotionPathOrientation");
const SYS::Symbol IsInElementDisplay = SYS::Symbol::FromCString("IsInElementDisplay");
const SYS::Symbol IsTransparent = SYS::Symbol::FromCString("IsTransparent");
const SYS::Symbol IsGhosted = SYS::Symbol::FromCString("IsGhosted");
const SYS::Symbol IsInvisible = SYS::Symbol::FromCString("IsInvisible");
const SYS::Symbol CastShadow = SYS::Symbol::FromCString("CastShadow");
const SYS::Symbol IsAlwaysVisible = SYS::Symbol::FromCString("IsAlwaysVisible");
const SYS::Symbol IsSkyBox = SYS::Symbol::FromCString("IsSkyBox");
const SYS::Symbol AttachToCamera = SYS::Symbol::FromCString("AttachToCamera");
const SYS::Symbol AutoFaceCamera = SYS::Symbol::FromCString("AutoFaceCamera");
const SYS::Symbol FadeOnCameraProximity = SYS::Symbol::FromCString("FadeOnCameraProximity");
// A data-file value that is a name is stored as its symbol's index, to be read back with
// GetSymbolAttribute. A value such as "12" is stored as the number 12, not as the symbol of that
// text.
const SYS::Symbol Texture = SYS::Symbol::FromCString("Texture");
const SYS::Symbol Shader = SYS::Symbol::FromCString("Shader");
const SYS::Symbol LightMapTexture = SYS::Symbol::FromCString("LightMapTexture");
const SYS::Symbol uOffset = SYS::Symbol::FromCString("uOffset");
const SYS::Symbol vOffset = SYS::Symbol::FromCString("vOffset");
const SYS::Symbol uSize = SYS::Symbol::FromCString("uSize");
const SYS::Symbol vSize = SYS::Symbol::FromCString("vSize");
const SYS::Symbol IsLand = SYS::Symbol::FromCString("IsLand");
const SYS::Symbol IsCheckPoint = SYS::Symbol::FromCString("IsCheckPoint");
const SYS::Symbol IsTrigger = SYS::Symbol::FromCString("IsTrigger");
const SYS::Symbol IsChangeLevel = SYS::Symbol::FromCString("IsChangeLevel");
const SYS::Symbol IsPhysicTrigger = SYS::Symbol::FromCString("IsPhysicTrigger");
const SYS::Symbol IsDistanceTrigger = SYS::Symbol::FromCString("IsDistanceTrigger");
const SYS::Symbol IsClickTrigger = SYS::Symbol::FromCString("IsClickTrigger");
const SYS::Symbol IsCutSceneLauncher = SYS::Symbol::FromCString("IsCutSceneLauncher");
const SYS::Symbol IsMale = SYS::Symbol::FromCString("IsMale");
const SYS::Symbol IsFemale = SYS::Symbol::FromCString("IsFemale");
const SYS::Symbol IsHuman = SYS::Symbol::FromCString("IsHuman");
const SYS::Symbol IsPlayer = SYS::Symbol::FromCString("IsPlayer");
const SYS::Symbol IsNPC = SYS::Symbol::FromCString("IsNPC");
const SYS::Symbol RealName = SYS::Symbol::FromCString("RealName");
const SYS::Symbol Title = SYS::Symbol::FromCString("Title");
const SYS::Symbol LoadingPriority = SYS::Symbol::FromCString("LoadingPriority");
// Values are doubles, so whole numbers are exact only up to 9007199254740992 (2 to the power of
// 53); beyond that, neighbouring numbers can become equal.
const SYS::Symbol UniqueId = SYS::Symbol::FromCString("UniqueId");
const SYS::Symbol ParentUniqueId = SYS::Symbol::FromCString("ParentUniqueId");
// A key appended after this one leaves the interning order of those above unchanged; one inserted
// higher up moves all that follow it.
const SYS::Symbol HasAmbientSound = SYS::Symbol::FromCString("HasAmbientSound");

} // namespace LSD::Key
