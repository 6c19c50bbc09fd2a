/*
 * Gives the shared behaviour of models by forwarding to the MDL::Model that GetInstance returns.
 * The instance is fetched anew and tested on each call, so a model without one does nothing or
 * answers false, 0, null or an empty string. Changes made without an instance are not kept for
 * later; only SetAnimTime passes its value to a hook first. Subclasses supply the instance and
 * override what differs for their kind.
 */
#include "library/dev/src/lsd/AbstractModel.h"

#include <vector>

#include "library/dev/src/dpy/AbstractTexture.h"
#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/TextureHandler.h"
#include "library/dev/src/lsd/AbstractModelDef.h"
#include "library/dev/src/mdl/AnimationMixer.h"
#include "library/dev/src/mdl/Model.h"
#include "library/dev/src/mdl/VertexColorMapper.h"

namespace LSD {

AbstractModel::~AbstractModel() = default;

// Needs the model definition as well as the instance; before the definition is set the request is
// dropped, not postponed.
void AbstractModel::ResetAnimation(bool restart)
{
    MDL::Model* const instance = HasInstance() ? GetInstance() : nullptr;
    if (instance && instance->HasModelDef())
        instance->ResetAnimation(restart);
}

// The base stores no vertex colours, so it reports that nothing was applied.
bool AbstractModel::SetParentUniqueId(const std::string&, int32_t)
{
    return false;
}

void AbstractModel::SetLightMapTexture(const std::string& name)
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractTexture* const texture = renderer ? renderer->GetTextureHandler().GetTexture(name) : nullptr;
    if (!texture)
        return;
    // The load is requested even when there is no instance to take the texture. An instance may
    // receive the texture before it has finished loading.
    if (!texture->IsLoaded())
        texture->RequestLoad();
    if (MDL::Model* const instance = GetInstance())
        instance->SetLightMap(texture);
}

void AbstractModel::SetLightMapPlacement(const SPM::V2d& offset, const SPM::V2d& scale)
{
    if (MDL::Model* const instance = GetInstance())
        instance->SetLightMapOffset(offset, scale);
}

// The parent is set first, then the root node is invalidated, and last UpdatePlacement runs, so a
// subclass that overrides this hook already sees the new parent.
void AbstractModel::AttachToNode(SPM::TNode* node)
{
    MDL::Model* const instance = GetInstance();
    if (!instance)
        return;
    instance->SetParentNode(node);
    instance->GetRootNode().Invalidate();
    UpdatePlacement();
}

const SPM::TNode* AbstractModel::FindNode(SYS::Symbol name) const
{
    // Lets subclasses write the search once, in the non-const overload. Without the cast this
    // method would call itself without end. Overrides of that overload should therefore not change
    // the model.
    return const_cast<AbstractModel*>(this)->FindNode(name);
}

// False both without an instance and while the instance has no geometry.
bool AbstractModel::HasMesh() const
{
    const MDL::Model* const instance = GetInstance();
    return instance && instance->GetGeometry() != nullptr;
}

bool AbstractModel::UsesKeywordAnimations() const
{
    const AbstractModelDef* const definition = GetModelDef();
    return definition && definition->HasAnimAlternatives();
}

void AbstractModel::SetAnimProgression(float value)
{
    // The value is a fraction of the current clip: 0.25 of a clip lasting 8 sets the time to 2. It
    // is not clamped here, and RecordAnimTime is not told, unlike in SetAnimTime.
    if (MDL::Model* const instance = GetInstance())
        instance->SetTime(value * GetAnimDuration());
}

MDL::AnimationMixer_ABC* AbstractModel::GetMixer() const
{
    MDL::Model* const instance = HasInstance() ? GetInstance() : nullptr;
    return instance ? instance->GetMixer() : nullptr;
}

// Moves the time relative to where it stands, whereas SetAnimTime sets it outright.
void AbstractModel::AnimateBy(float seconds)
{
    if (MDL::Model* const instance = GetInstance())
        instance->AddTime(seconds);
}

void AbstractModel::SetAnimTime(float time)
{
    // Comes before the instance test, so a subclass can remember the time even when there is no
    // instance yet.
    RecordAnimTime(time);
    if (MDL::Model* const instance = GetInstance())
        instance->SetTime(time);
}

float AbstractModel::GetAnimDuration() const
{
    const MDL::Model* const instance = GetInstance();
    return instance ? instance->GetCurrentClipDuration() : 0.0f;
}

float AbstractModel::GetAnimTime() const
{
    const MDL::Model* const instance = GetInstance();
    return instance ? instance->GetTime() : 0.0f;
}

std::string AbstractModel::GetCurrentAnimName() const
{
    const MDL::Model* const instance = GetInstance();
    // This is the instance's default clip; what a mixer is playing shows in GetAnimDescription.
    return instance ? instance->GetDefaultClipName().ToString() : std::string();
}

void AbstractModel::GetAnimNameList(std::list<std::string>& names) const
{
    const MDL::Model* const instance = GetInstance();
    // Without an instance the caller's list keeps its old content; it is cleared only once there
    // are names to replace it.
    if (!instance)
        return;
    std::vector<SYS::Symbol> clips;
    instance->GetClipNames(clips);
    names.clear();
    for (const SYS::Symbol& clip : clips)
        names.push_back(clip.ToString());
}

std::string AbstractModel::GetAnimDescription() const
{
    const MDL::Model* const instance = GetInstance();
    if (!instance)
        return std::string();
    // A mixer describes itself; the single clip name is used only when there is none.
    if (const MDL::AnimationMixer_ABC* const mixer = instance->GetMixer())
        return mixer->ToString();
    return GetCurrentAnimName();
}

uint32_t AbstractModel::GetAnimCount() const
{
    // IsAnimated rests on this count, so a model without an instance counts as not animated.
    const MDL::Model* const instance = GetInstance();
    return instance ? instance->GetClipCount() : 0;
}

void AbstractModel::SetBoneStretch(SYS::Symbol bone, float factor)
{
    if (MDL::Model* const instance = GetInstance())
        instance->SetBoneScale(bone, factor);
}

// Without an instance the call is dropped and never runs. With loaded data it runs before this
// method returns. Otherwise a copy of it waits on the signal, so anything it captures must still
// be valid then.
void AbstractModel::RunWhenDataLoaded(const std::function<void()>& call)
{
    if (!HasInstance())
        return;
    MDL::Model* const instance = GetInstance();
    // A null instance has no signal to wait for, so the call runs at once in that case too.
    if (!instance || instance->HasModelDef()) {
        call();
        return;
    }
    // Once: the connection goes with the instance.
    instance->OnModelDefSet.connect_extended([call](const boost::signals2::connection& connection) {
        // Disconnected before the call, so the call cannot be run again if it causes the signal to
        // fire once more.
        connection.disconnect();
        call();
    });
}

} // namespace LSD
