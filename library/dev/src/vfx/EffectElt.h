#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/spm/V3d.h"

namespace VFX {

class ComponentElt;
class EffectDefinition;
class EffectElt;

// Makes the instances of the effect system; the effect manager is one.
class EffectCreator
{
public:
    virtual ~EffectCreator() = default;
    virtual EffectElt* CreateEffect() = 0;
    // The instance is being destroyed; not deleted here.
    virtual void RemoveEffect(EffectElt* effect) = 0;
};

void SetCurrentEffectCreator(EffectCreator* creator);
EffectCreator* GetCurrentEffectCreator();

// Started and playing; with a parent node the instance's node becomes its
// first child. Null without a current creator or an instance.
EffectElt* StartEffect(EffectDefinition* definition, const SPM::Mtx4x3* matrix, SPM::TNode* parent);
EffectElt* StartEffect(EffectDefinition* definition, const SPM::Mtx4x3* matrix);

// A running effect: a scene node, the definition it runs and one running
// component a component definition.
class EffectElt
{
public:
    enum eState : int32_t
    {
        Created = 0,
        Playing = 1,
        Ended = 2,
        Stopping = 3,
        Killed = 4,
    };

    EffectElt() = default;
    virtual ~EffectElt();
    EffectElt(const EffectElt&) = delete;
    EffectElt& operator=(const EffectElt&) = delete;

    // Once, on a new instance.
    void Init(EffectDefinition* definition, const SPM::Mtx4x3* matrix);
    void Play(const SPM::Mtx4x3* matrix);
    void Stop();
    void Kill();
    void Update(float dt);
    void Render();

    void Show() { visible = true; }
    void Hide() { visible = false; }
    bool IsVisible() const { return visible; }
    void HideComponents();
    bool IsStarted() const { return state != Created; }
    bool IsRunning() const { return state == Playing || state == Stopping; }
    void SetLocalMatrix(const SPM::Mtx4x3& matrix);
    void SetPosition(const SPM::V3d& position);

    const std::string& GetName() const { return name; }
    SPM::TNode& GetNode() { return node; }
    EffectDefinition* GetDefinition() const { return definition; }
    const CLN::Sphere& GetBounds() const { return bounds; }
    eState GetState() const { return state; }
    const std::vector<ComponentElt*>& GetComponents() const { return components; }

protected:
    virtual void OnBoundsChanged() {}

private:
    void OnNodeMoved();
    bool AllComponentsDead() const;

    std::string name;
    SPM::TNode node;
    EffectDefinition* definition = nullptr;
    eState state = Created;
    std::vector<ComponentElt*> components;
    boost::signals2::connection nodeConnection;
    CLN::Sphere bounds;
    bool visible = true;
};

} // namespace VFX
