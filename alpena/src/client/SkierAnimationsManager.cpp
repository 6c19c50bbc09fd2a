/*
 * Builds the skier's blend tree once, at construction, and then drives it frame by frame. The
 * groups refer to this object's powers, so a value set on an input reaches the clips at the next
 * update without rebuilding anything. In each update the tree writes its clip weights into the
 * mixer, the mixer advances and computes the pose, and the powers' change marks are cleared last.
 * Clips with users in several places sit behind proxies, so that their users' weights are added up
 * before the mixer is told.
 */
#include "alpena/src/client/SkierAnimationsManager.h"

#include <string>

#include "library/dev/src/gaf/GameEngine.h"
#include "library/dev/src/lsd/PhysicElement.h"
#include "library/dev/src/mdl/AnimationMixer.h"

namespace Alpena {

namespace {

using Component = std::unique_ptr<AnimationComponent>;

// The foot goes in before the last "Weight": "TurnLeftWeight" with "FootLeft" gives
// "TurnLeftFootLeftWeight". A name without "Weight" gets the foot at its end. The result must
// match the model's clip name exactly, as a clip the model lacks gets no weight.
std::string WithFoot(const std::string& clip, const char* foot)
{
    const std::size_t at = clip.rfind("Weight");
    return at == std::string::npos ? clip + foot : clip.substr(0, at) + foot + clip.substr(at);
}

Component Clip(const std::string& name)
{
    return std::make_unique<SingleAnimation>(SYS::Symbol::FromString(name));
}

// A clip whose every user, the first included, goes through a proxy.
Component SharedClip(const std::string& name)
{
    // The proxies own the clip together: each clone counts as one more user, and the last one to
    // go deletes it.
    return std::make_unique<SingleAnimationProxy>(new SingleAnimation(SYS::Symbol::FromString(name)));
}

// Power 1 gives the whole weight to a and power 0 to b, so the order of the arguments matters.
Component Dual(const AnimationPower& power, Component a, Component b)
{
    return std::make_unique<DualAnimationGroup>(power, std::move(a), std::move(b));
}

// Power -1 picks a, 0 picks b and 1 picks c; between them two neighbours blend. Lean -0.5 gives
// half to the left turn and half to the stand.
Component Triple(const AnimationPower& power, Component a, Component b, Component c)
{
    return std::make_unique<TripleAnimationGroup>(power, std::move(a), std::move(b), std::move(c));
}

// The foot triple: left foot, the clip, right foot.
Component FootTriple(const AnimationPower& footSlope, const std::string& name, bool shared = false)
{
    auto make = shared ? SharedClip : Clip;
    return Triple(footSlope, make(WithFoot(name, "FootLeft")), make(name), make(WithFoot(name, "FootRight")));
}

// Looks the engine up at each call, so a manager built before the engine, or without one, still
// works and reads 0.
std::uint32_t EngineFrameTime()
{
    GAF::GameEngine* const engine = GAF::GameEngine::GetCurrent();
    return engine ? engine->GetDeltaTime() : 0;
}

} // namespace

SkierAnimationsManager::SkierAnimationsManager(LSD::PhysicElement* skier)
    : skier(skier), frameTime(EngineFrameTime), tree(std::make_unique<AnimationTree>())
{
    BuildTree();
}

MDL::AnimationMixer_ABC* SkierAnimationsManager::GetMixer() const
{
    // A mixer set by hand wins over the skier's. With neither, the result is null and Update
    // leaves the tree alone.
    if (mixer)
        return mixer;
    return skier ? skier->GetMixer() : nullptr;
}

void SkierAnimationsManager::Update(float dt)
{
    if (MDL::AnimationMixer_ABC* const target = GetMixer()) {
        // The weights must be in place before the mixer runs, or the pose would be blended with
        // those of the frame before.
        tree->Update(*target, frameTime ? frameTime() : 0);
        target->Update(dt);
        target->Compute();
    }
    // After the tree, so that the marks are still there while it runs, and without a mixer too.
    // The values themselves stay.
    for (AnimationPower& power : powers)
        power.ClearChanged();
}

void SkierAnimationsManager::Reset()
{
    for (AnimationPower& power : powers)
        power.Clear();
    // Clearing the powers is not enough: without this, clips with a length would close the gap to
    // their new weight over several frames.
    tree->Reset();
}

// The added components share a weight of 1 in proportion to their powers, and the rest component
// gets 1 minus the sum of the powers, down to 0. Won and Lost at 0.125 each give 0.5 to either
// clip and 0.75 to the rest. GateMissed steers no component.
void SkierAnimationsManager::BuildTree()
{
    const AnimationPower& lean = powers[Lean];
    const AnimationPower& foot = powers[FootSlope];
    const AnimationPower& load = powers[Load];

    // The turn triples are used by the rest and the air components, the
    // schuss turns by the schuss and the landing: their clips are shared.
    Component turnLeft = FootTriple(foot, "TurnLeftWeight", true);
    Component turnRight = FootTriple(foot, "TurnRightWeight", true);
    Component schussTurnLeft = FootTriple(foot, "SchussTurnLeftWeight", true);
    Component schussTurnRight = FootTriple(foot, "SchussTurnRightWeight", true);
    // Taken before the moves below empty the owning pointers. The components stay where they are
    // on the heap, so they can still be cloned through these references once the tree owns them.
    AnimationComponent& turnLeftShared = *turnLeft;
    AnimationComponent& turnRightShared = *turnRight;
    AnimationComponent& schussTurnLeftShared = *schussTurnLeft;
    AnimationComponent& schussTurnRightShared = *schussTurnRight;

    // Backward at 1 hides the other branches, then Resting at 1 hides the standing one. Load acts
    // only in the middle of the standing triple, so at full lean it changes nothing.
    tree->SetRestComponent(Dual(
        powers[Backward],
        Triple(lean, FootTriple(foot, "BackTurnLeftWeight"), FootTriple(foot, "BackStandWeight"),
               FootTriple(foot, "BackTurnRightWeight")),
        Dual(powers[Resting],
             Triple(powers[RestingTurn], FootTriple(foot, "RestingTurnLeftWeight"), FootTriple(foot, "RestingWeight"),
                    FootTriple(foot, "RestingTurnRightWeight")),
             Triple(lean, std::move(turnLeft),
                    Dual(load, FootTriple(foot, "StandHigherWeight"), FootTriple(foot, "StandWeight")),
                    std::move(turnRight)))));

    tree->AddComponent(powers[Schuss], Triple(lean, std::move(schussTurnLeft),
                                              Dual(load, FootTriple(foot, "SchussHigherWeight"),
                                                   FootTriple(foot, "SchussWeight")),
                                              std::move(schussTurnRight)));
    tree->AddComponent(powers[PolePush], FootTriple(foot, "AccelerationWeight"));
    tree->AddComponent(powers[Acceleration], Clip("AccelerationTransitionWeight"));
    tree->AddComponent(powers[SlowDown], FootTriple(foot, "SlowWeight"));
    tree->AddComponent(powers[PreStart], Clip("PreStartWeight"));
    tree->AddComponent(powers[Start], Clip("StartWeight"));
    tree->AddComponent(powers[SuperStart], Clip("SuperStartWeight"));
    tree->AddComponent(powers[FrontFall], Clip("FallingFrontWeight"));
    tree->AddComponent(powers[FrontLowSpeedFall], Clip("FallingFrontLowSpeedWeight"));
    tree->AddComponent(powers[BackFall], Clip("FallingBackWeight"));
    tree->AddComponent(powers[Won], Clip("WinWeight"));
    tree->AddComponent(powers[Lost], Clip("LoseWeight"));
    tree->AddComponent(powers[Deadening],
                       Triple(lean, FootTriple(foot, "DeadeningTurnLeftWeight"), FootTriple(foot, "DeadeningWeight"),
                              FootTriple(foot, "DeadeningTurnRightWeight")));
    // Schuss steers this component as well as its own: with Landing and Schuss at 1 and no lean,
    // LandingSchussWeight and SchussWeight get 0.5 each.
    tree->AddComponent(
        powers[Landing],
        Dual(powers[Schuss],
             Triple(lean, schussTurnLeftShared.Clone(), FootTriple(foot, "LandingSchussWeight"),
                    schussTurnRightShared.Clone()),
             Triple(lean, turnLeftShared.Clone(), FootTriple(foot, "LandingStandWeight"), turnRightShared.Clone())));
    tree->AddComponent(powers[Flying], Triple(lean, turnLeftShared.Clone(), FootTriple(foot, "FlyingWeight"),
                                              turnRightShared.Clone()));
    tree->AddComponent(powers[TakeOff], Triple(lean, turnLeftShared.Clone(), Clip("FlightTransitionWeight"),
                                               turnRightShared.Clone()));
    tree->AddComponent(powers[NearMissLeft], FootTriple(foot, "GateNearMissedLeftWeight"));
    tree->AddComponent(powers[NearMissRight], FootTriple(foot, "GateNearMissedRightWeight"));
}

} // namespace Alpena
