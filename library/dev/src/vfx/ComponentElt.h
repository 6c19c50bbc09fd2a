#pragma once

#include <cstdint>
#include <deque>

#include "library/dev/src/cln/Sphere.h"
#include "library/dev/src/dpy/Mesh.h"
#include "library/dev/src/dpy/ShaderConstants.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/TNode.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/sys/GarbageCollector.h"
#include "library/dev/src/vfx/AbstractDefinition.h"

namespace SPM { class CameraNode; }

namespace VFX {

class ComponentDef_ABC;
class TrailDefinition;
class FlowDefinition;
class FlowTrailDefinition;
class BillboardDefinition;

// A running component of an effect instance; the definition outlives it.
class ComponentElt
{
public:
    enum eState : uint32_t
    {
        Waiting = 0,
        Active = 1,
        Stopping = 2,
        Dead = 3,
    };

    virtual ~ComponentElt();
    ComponentElt(const ComponentElt&) = delete;
    ComponentElt& operator=(const ComponentElt&) = delete;

    // Once the start delay has passed; false kills the component at once.
    virtual bool Start() = 0;
    virtual void Update(uint32_t dt) = 0;
    // Blending and depth test are set by the instance.
    virtual void Render(SPM::CameraNode& camera) = 0;
    virtual void ExtendBounds(CLN::Sphere& sphere) = 0;
    virtual bool HasLiveParticles() const;
    // With true also drops every live particle.
    virtual void StopEmitting(bool immediately) = 0;
    virtual void Reset() = 0;

    // The instance's frame step: ages the component and runs it by its state.
    void Advance(uint32_t dt);

    // The texture slide's rectangle at that age; nothing without a texture.
    void ComputeUVs(float particleAge, float life, bool flip, SPM::V2d& first, SPM::V2d& second) const;
    // Moves the point along the camera ray by the depth bias; returns the scale.
    float ApplyDepthBias(SPM::CameraNode& camera, SPM::V3d& point) const;
    void DrawScreenQuad(const SPM::V2d& centre, float depth, uint32_t colour, const UVs& rectangle,
                        const SPM::V2d& halfSize, float degrees) const;
    SPM::V3d ToViewSpace(SPM::CameraNode& camera, const SPM::V3d& point) const;
    SPM::V3d GetViewPosition(SPM::CameraNode& camera);
    void ResetAge();
    void ScaleLocalMatrix(float factor);

    void SetState(eState value) { state = value; }
    eState GetState() const { return state; }
    bool IsNotDead() const { return state != Dead; }
    void Show() { visible = true; }
    void Hide() { visible = false; }
    bool IsVisible() const { return visible; }
    bool IsSimple() const { return simple; }
    int32_t GetAge() const { return age; }
    void SetAge(int32_t value) { age = value; }
    SPM::TNode& GetNode() { return node; }
    const ComponentDef_ABC& GetBaseDefinition() const { return *baseDefinition; }

protected:
    explicit ComponentElt(const ComponentDef_ABC& definition);

    // Through the renderer's sprite renderer when it has one (the simple flag
    // picks its first add), else at once as an immediate quad; the texture
    // rectangle is flipped for the immediate quad.
    void OutputQuad(const SPM::V3d& view, uint32_t colour, const SPM::V2d& halfSize, float particleAge,
                    float life, float degrees) const;

    SPM::TNode node;
    int32_t age;
    bool simple = false;
    const ComponentDef_ABC* baseDefinition;
    eState state = Waiting;
    bool visible = true;
};

struct TrailParticle
{
    uint32_t birth;
    uint32_t death;
    SPM::V3d position;
    float u;
    float v;
    uint32_t colour;
};

// A textured ribbon left behind the node: particle pairs on either side of
// its x axis, drawn as one triangle strip.
class ComponentElt_Trail : public ComponentElt
{
public:
    using Particles = std::deque<TrailParticle, SYS::PointerFreeAllocator<TrailParticle>>;

    static constexpr uint32_t kVertexFormat = 0x152;
    static constexpr uint32_t kVertexCaps = 0x208;

    explicit ComponentElt_Trail(const TrailDefinition& definition);

    bool Start() override;
    void Update(uint32_t dt) override;
    void Render(SPM::CameraNode& camera) override;
    void ExtendBounds(CLN::Sphere& sphere) override;
    bool HasLiveParticles() const override { return !particles.empty(); }
    void StopEmitting(bool immediately) override;
    void Reset() override;

    const TrailDefinition& GetDefinition() const { return definition; }
    const Particles& GetParticles() const { return particles; }
    uint32_t GetTime() const { return time; }
    DPY::Mesh& GetMesh() { return mesh; }

private:
    void Emit();
    void Refresh();

    const TrailDefinition& definition;
    Particles particles;
    DPY::Mesh mesh;
    DPY::ShaderConstants constants;
    SPM::Mtx4x3 lastEmission = SPM::Mtx4x3::Identity();
    uint32_t lastEmissionTime = 0;
    uint32_t time;
};

struct FlowParticle
{
    SPM::V3d position;
    SPM::V3d velocity;
    uint32_t colour = 0xFFFFFFFFu;
    SPM::V2d size{0.0f, 0.0f};
    float rotation = 0.0f;
    float life = 0.0f;
    float remaining = 0.0f;
    float rotationStart = 0.0f;
    float rotationEnd = 0.0f;
};

// Particles emitted from the emitter, moved under a force and drawn as
// camera-facing quads.
class ComponentElt_Flow : public ComponentElt
{
public:
    using Particles = SYS::PointerFreeVector<FlowParticle>;

    explicit ComponentElt_Flow(const FlowDefinition& definition);

    bool Start() override;
    void Update(uint32_t dt) override;
    void Render(SPM::CameraNode& camera) override;
    void ExtendBounds(CLN::Sphere& sphere) override;
    bool HasLiveParticles() const override { return liveCount != 0; }
    void StopEmitting(bool immediately) override;
    void Reset() override;

    const FlowDefinition& GetDefinition() const { return definition; }
    const Particles& GetParticles() const { return particles; }
    uint32_t GetLiveCount() const { return liveCount; }

private:
    bool EmitOne();

    const FlowDefinition& definition;
    Particles particles;
    uint32_t liveCount = 0;
    float emitTimer = 0.0f;
};

// A chain of points following the emitter like a rope, a quad at each.
class ComponentElt_FlowTrail : public ComponentElt
{
public:
    using Points = SYS::PointerFreeVector<SPM::V3d>;

    explicit ComponentElt_FlowTrail(const FlowTrailDefinition& definition);

    bool Start() override;
    void Update(uint32_t dt) override;
    void Render(SPM::CameraNode& camera) override;
    void ExtendBounds(CLN::Sphere& sphere) override;
    void StopEmitting(bool) override {}
    void Reset() override;

    const FlowTrailDefinition& GetDefinition() const { return definition; }
    const Points& GetPoints() const { return points; }

private:
    const FlowTrailDefinition& definition;
    Points points;
    float rotationStart = 0.0f;
    float rotationEnd = 0.0f;
};

// One quad at the emitter, facing the camera (type 0) or turned about an
// axis towards it (type 1).
class ComponentElt_Billboard : public ComponentElt
{
public:
    explicit ComponentElt_Billboard(const BillboardDefinition& definition);

    bool Start() override { return true; }
    void Update(uint32_t) override {}
    void Render(SPM::CameraNode& camera) override;
    void ExtendBounds(CLN::Sphere& sphere) override;
    // Hidden whatever the argument.
    void StopEmitting(bool) override { shown = false; }
    void Reset() override;

    const BillboardDefinition& GetDefinition() const { return definition; }
    bool IsShown() const { return shown; }

private:
    void RenderOriented(SPM::CameraNode& camera, float elapsed, uint32_t colour, const SPM::V2d& size);

    const BillboardDefinition& definition;
    bool shown = true;
    float rotationStart = 0.0f;
    float rotationEnd = 0.0f;
};

} // namespace VFX
