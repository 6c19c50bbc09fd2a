/*
 * Implements clips that act on a model beside its posture: one scrolls a texture by writing a
 * track's value into a shader constant, the other fires elements as time passes their delays.
 * Apply does the work for the clip's current time, and OnStop undoes it by zeroing the offset or
 * stopping the elements. Clones share the scrolled track but get their own trigger elements.
 */
#include "library/dev/src/mdl/ModifierClips.h"

#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/PostureClip.h"
#include "library/dev/src/mdl/Shading.h"

namespace MDL {

// UV shifts

UVShiftClip::~UVShiftClip()
{
    // Stopped here because the base destructor can no longer reach this class's OnStop.
    Stop();
    SetTrack(nullptr);
}

void UVShiftClip::SetTrack(Track* value)
{
    // Setting the same track again keeps it alive but gives up ownership, which SetOwnedTrack then
    // restores.
    if (ownsTrack && value != track)
        delete track;
    ownsTrack = false;
    track = value;
}

void UVShiftClip::SetOwnedTrack(Track* value)
{
    SetTrack(value);
    ownsTrack = value != nullptr;
}

AbstractClip* UVShiftClip::Clone() const
{
    UVShiftClip* const copy = new UVShiftClip;
    copy->CopyPlaybackFrom(*this);
    copy->associatedMaterial = associatedMaterial;
    // ownsTrack stays false in the copy, so the track must outlive its use there.
    copy->track = track;
    copy->keyHint = keyHint;
    copy->isLoop = isLoop;
    copy->constantId = DPY::DPY_ShaderConstantDictionary::GetInstance()->GetId("vTextureOffset");
    DPY::DPY_ShaderConstantDictionary::ReleaseInstance();
    return copy;
}

void UVShiftClip::WriteOffset(float x, float y)
{
    Model* const owner = GetModel();
    if (!owner || constantId < 0)
        return;
    auto& materials = owner->GetShading().GetMaterials();
    auto found = materials.find(associatedMaterial);
    // An unknown name falls back to the first material in name order.
    if (found == materials.end())
        found = materials.begin();
    if (found == materials.end())
        return; // a shading without materials has nothing to scroll
    if (DPY::ShaderConstants* const constants = found->second.GetShaderConstants())
        constants->SetConstant(uint32_t(constantId), DPY::ShaderValue{x, y, 0.0f, 0.0f});
}

void UVShiftClip::Apply()
{
    if (!GetModel())
        return;
    SPM::V2d value(0.0f, 0.0f);
    if (track) {
        const float local = ClipLocalTime(GetTime(), track->GetDuration(), isLoop);
        keyHint = track->Evaluate(value, local, keyHint);
    }
    WriteOffset(value.x, value.y);
}

void UVShiftClip::OnStop()
{
    WriteOffset(0.0f, 0.0f);
}

void UVShiftClip::AddKey(const SPM::Key<SPM::V2d>& key)
{
    if (!track)
        return;
    track->AddKey(key);
    track->ComputeInvDeltaTimes();
}

void UVShiftClip::ReserveKeys(std::size_t count)
{
    if (track)
        track->GetKeys().reserve(count);
}

// Trigger elements

TriggerElt* TriggerVisualEffectElt::Clone() const
{
    TriggerVisualEffectElt* const copy = new TriggerVisualEffectElt;
    copy->SetDelay(GetDelay());
    copy->effect = effect;
    copy->hookName = hookName;
    copy->matrix = matrix;
    copy->launcher = launcher;
    return copy;
}

void TriggerVisualEffectElt::SetModel(Model* value)
{
    launcher = value;
}

void TriggerVisualEffectElt::Trigger()
{
    // A looping clip can reach the delay on each pass, but the effect starts again only after
    // Stop.
    if (playing || !launcher)
        return;
    playing = true;
    launcher->PlayEffect(effect.ToString(), hookName, matrix);
}

void TriggerVisualEffectElt::Stop()
{
    if (!playing)
        return;
    playing = false;
    if (launcher)
        launcher->StopEffect(effect.ToString(), hookName);
}

// Trigger clips

TriggerClip::~TriggerClip()
{
    for (TriggerElt* const element : triggers)
        delete element;
    triggers.clear();
}

AbstractClip* TriggerClip::Clone() const
{
    TriggerClip* const copy = new TriggerClip;
    copy->SetKey(GetKey());
    for (const TriggerElt* const element : triggers)
        if (element)
            copy->triggers.push_back(element->Clone());
    copy->duration = duration;
    copy->isLoop = isLoop;
    copy->stopsAtEnd = stopsAtEnd;
    return copy;
}

void TriggerClip::SetModel(Model* value)
{
    AbstractClip::SetModel(value);
    for (TriggerElt* const element : triggers)
        if (element)
            element->SetModel(value);
}

void TriggerClip::Apply()
{
    if (IsApplied())
        return;
    const float previous = ClipLocalTime(GetAppliedTime(), duration, isLoop);
    const float current = ClipLocalTime(GetTime(), duration, isLoop);
    for (TriggerElt* const element : triggers) {
        if (!element)
            continue;
        // Puts the elapsed span and the delay on one line across a loop's end. With duration 2,
        // previous 1.75 and current 0.25, the span starts at -0.25: delay 1.875 becomes -0.125 and
        // fires, delay 1 becomes -1 and does not. Both ends count, so a delay equal to one
        // update's time matches again at the next.
        float from = previous;
        float at = element->GetDelay();
        if (current < from)
            from -= duration; // wrapped
        if (at > current)
            at -= duration;
        if (from <= at && at <= current)
            element->Trigger();
    }
    MarkApplied();
}

void TriggerClip::OnStop()
{
    for (TriggerElt* const element : triggers)
        if (element)
            element->Stop();
}

void TriggerClip::AddTrigger(TriggerElt* element)
{
    if (!element)
        return;
    triggers.push_back(element);
    // ClipLocalTime stays within the duration, so a shorter one would leave this delay out of
    // reach: delays 0.5 and 2 give 2.
    if (element->GetDelay() > duration)
        duration = element->GetDelay();
}

} // namespace MDL
