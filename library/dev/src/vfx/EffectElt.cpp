/*
 * Runs instances of effect definitions. StartEffect takes an instance from the current creator,
 * then calls Init, which builds one component per definition entry under the effect's node, and
 * Play, which sets them waiting. Update moves the effect through its states and advances the
 * components, and Render draws those that are visible and not dead. Changes of the node reach
 * OnNodeMoved through a connection, which rebuilds the bounds.
 */
#include "library/dev/src/vfx/EffectElt.h"

#include <cmath>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/RenderStateStackChange.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/vfx/ComponentDefinitions.h"
#include "library/dev/src/vfx/ComponentElt.h"
#include "library/dev/src/vfx/EffectDefinition.h"

namespace VFX {

namespace {

EffectCreator* currentCreator = nullptr;

} // namespace

// Only the pointer is kept, so a creator must be replaced or cleared here before it is destroyed.
void SetCurrentEffectCreator(EffectCreator* creator)
{
    currentCreator = creator;
}

EffectCreator* GetCurrentEffectCreator()
{
    return currentCreator;
}

// Init must come before Play, which works on the components Init creates. The matrix is set as the
// node's local matrix, so once a parent is attached it is relative to that parent.
EffectElt* StartEffect(EffectDefinition* definition, const SPM::Mtx4x3* matrix, SPM::TNode* parent)
{
    if (!currentCreator) {
        SYS_LOG_ERROR(Logger(), "StartEffect", "No effect creator to start %s",
                      definition ? definition->GetName().c_str() : "(none)");
        return nullptr;
    }
    EffectElt* const effect = currentCreator->CreateEffect();
    if (!effect)
        return nullptr;
    effect->Init(definition, matrix);
    effect->Play(matrix);
    if (parent) {
        effect->GetNode().SetParent(parent);
        effect->GetNode().Invalidate();
    }
    return effect;
}

EffectElt* StartEffect(EffectDefinition* definition, const SPM::Mtx4x3* matrix)
{
    return StartEffect(definition, matrix, nullptr);
}

EffectElt::~EffectElt()
{
    // The connected callback captures this and walks the components, so it must be gone before the
    // node is cleared and they are deleted.
    nodeConnection.disconnect();
    node.Clear();
    for (ComponentElt* component : components)
        delete component;
    components.clear();
}

void EffectElt::Init(EffectDefinition* newDefinition, const SPM::Mtx4x3* matrix)
{
    name = newDefinition ? newDefinition->GetName() : std::string();
    // Dropped before the matrix is reset, so that an earlier connection neither reacts to the
    // reset nor stays beside the new one.
    nodeConnection.disconnect();
    node.SetLocalMatrix(SPM::Mtx4x3::Identity());
    nodeConnection = node.ConnectOnChange([this] { OnNodeMoved(); });
    definition = newDefinition;
    state = Created;
    if (matrix)
        node.SetLocalMatrix(*matrix);
    const int count = definition ? definition->GetComponentCount() : 0;
    for (int i = 0; i < count; ++i) {
        const ComponentDef_ABC* const componentDefinition = definition->GetComponent(i);
        ComponentElt* const component = componentDefinition ? componentDefinition->CreateElement() : nullptr;
        // Out of memory: the effect runs without that part.
        if (!component) {
            SYS_LOG_ERROR(Logger(), "EffectElt", "Effect %s: component %d could not be created", name.c_str(), i);
            continue;
        }
        component->GetNode().SetParent(&node);
        component->GetNode().SetLocalMatrix(componentDefinition->GetLocalMatrix());
        components.push_back(component);
    }
    // With a null definition or no usable component there is nothing to run. If Play follows, as
    // in StartEffect, the state becomes Playing and the next Update kills the effect.
    if (components.empty())
        state = Ended;
    // Called directly because the bounds must take in the components just created, whether or not
    // the node moved.
    OnNodeMoved();
}

// The matrix is applied even when the effect is already playing; the rest is then skipped.
// Components still active keep their age, while the others restart from the beginning.
void EffectElt::Play(const SPM::Mtx4x3* matrix)
{
    if (matrix)
        node.SetLocalMatrix(*matrix);
    if (state == Playing)
        return;
    state = Playing;
    for (ComponentElt* component : components) {
        if (component->GetState() == ComponentElt::Active)
            continue;
        component->Reset();
        component->ResetAge();
        component->SetState(ComponentElt::Waiting);
    }
}

// Lets the effect run out: Update keeps advancing the components until all are dead. Kill instead
// marks them dead at once.
void EffectElt::Stop()
{
    if (state == Ended || state == Stopping)
        return;
    state = Stopping;
    for (ComponentElt* component : components) {
        component->StopEmitting(false);
        component->SetState(ComponentElt::Stopping);
    }
}

void EffectElt::Kill()
{
    state = Killed;
    for (ComponentElt* component : components) {
        component->StopEmitting(true);
        component->SetState(ComponentElt::Dead);
    }
}

// True for an effect without components, which is how an empty one comes to its end.
bool EffectElt::AllComponentsDead() const
{
    for (const ComponentElt* component : components)
        if (component->IsNotDead())
            return false;
    return true;
}

void EffectElt::Update(float dt)
{
    node.UpdateWorldMatrix();
    // A created effect waits for Play, however dead its components are. Once all are dead, a
    // playing effect is killed at once, while a stopping one takes two updates: the first sets
    // Ended and returns below, the second sets Killed.
    if (state != Created && AllComponentsDead()) {
        switch (state) {
        case Playing:
            Kill();
            break;
        case Ended:
            state = Killed;
            break;
        case Stopping:
            state = Ended;
            break;
        default:
            break;
        }
    }
    if (state != Playing && state != Stopping && state != Killed)
        return;
    // Components age in whole steps: 16.6 becomes 17, while 0.4 and negative times become 0.
    const long rounded = std::lround(dt);
    const uint32_t step = rounded > 0 ? static_cast<uint32_t>(rounded) : 0u;
    for (ComponentElt* component : components)
        component->Advance(step);
}

void EffectElt::Render()
{
    if (!visible || !IsRunning())
        return;
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractDriver* const driver = renderer ? renderer->GetDriver() : nullptr;
    SPM::CameraNode* const camera = driver ? driver->GetCamera() : nullptr;
    if (!camera)
        return;
    for (ComponentElt* component : components) {
        if (!component->IsNotDead() || !component->IsVisible())
            continue;
        const ComponentDef_ABC& settings = component->GetBaseDefinition();
        DPY::Helper::DepthTestStackChange depthTest(settings.GetTestDepth());
        DPY::Helper::BlendingStackChange blending(settings.GetBlendSrc(), settings.GetBlendDst());
        component->Render(*camera);
        // Quads and sprites are flushed within the iteration, while this component's depth test
        // and blending are still in force; flushed later, they would be drawn with another
        // component's settings.
        if (DPY::Immediate2dQuadRenderer* const quads = DPY::Immediate2dQuadRenderer::PeekInstance())
            quads->FlushRender();
        // The renderer cannot be null here, since the camera was reached through it.
        if (DPY::AbstractSpriteRenderer* const sprites = renderer->GetSpriteRenderer())
            sprites->Flush();
    }
}

// Separate from the effect's own visible flag, so Show does not bring these components back.
void EffectElt::HideComponents()
{
    for (ComponentElt* component : components)
        component->Hide();
}

void EffectElt::SetLocalMatrix(const SPM::Mtx4x3& matrix)
{
    node.SetLocalMatrix(matrix);
}

void EffectElt::SetPosition(const SPM::V3d& position)
{
    node.SetLocalPosition(position);
}

// Starts again from a sphere of radius 1 at the node's world position, so bounds can shrink as
// well as grow and an effect without components still has some. The hook runs last, when the
// bounds are complete.
void EffectElt::OnNodeMoved()
{
    bounds.Set(node.GetWorldMatrix().pos, 1.0f);
    for (ComponentElt* component : components)
        component->ExtendBounds(bounds);
    OnBoundsChanged();
}

} // namespace VFX
