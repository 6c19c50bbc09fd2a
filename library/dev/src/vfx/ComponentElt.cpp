/*
 * Plays the parts of an effect: ages them, moves their particles, draws them for a camera and
 * grows a bounding sphere round them. Advance takes a component through Waiting, Active, Stopping
 * and Dead, calling Start when the delay is over and passing the step in milliseconds to Update.
 * Render then draws what the last Update left. Camera-facing quads end in OutputQuad, which uses
 * the renderer's sprite path or an immediate quad, while the trail fills a vertex buffer of its
 * own. Vectors are multiplied from the left, so a chain of matrix products applies from left to
 * right.
 */
#include "library/dev/src/vfx/ComponentElt.h"

#include <algorithm>
#include <cmath>

#include "library/dev/src/dpy/Core.h"
#include "library/dev/src/dpy/Driver.h"
#include "library/dev/src/dpy/Immediate2dQuad.h"
#include "library/dev/src/dpy/SpriteRenderer.h"
#include "library/dev/src/dpy/VertexBuffer.h"
#include "library/dev/src/spm/CameraNode.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/sys/Time.h"
#include "library/dev/src/vfx/ComponentDefinitions.h"
#include "library/dev/src/vfx/EffectDefinitionHandler.h"

namespace VFX {

namespace {

// Vertex format 0x152; the normal is never written.
struct TrailVertex
{
    float position[3];
    float normal[3];
    uint32_t colour;
    float u;
    float v;
};
// Render writes through a cast of the locked buffer, so this layout has to match the vertex format
// byte for byte: 12 + 12 + 4 + 4 + 4 = 36.
static_assert(sizeof(TrailVertex) == 36, "trail vertices are 36 bytes");

// Gives a new particle its look before any time has passed. A track without keys falls back to its
// default value.
template <class T>
T FirstKeyValue(const AbstractDefinition<T>& definition)
{
    const auto& keys = definition.GetKeys();
    return keys.empty() ? definition.DefaultValue() : keys.begin()->second.value;
}

// The maths layer's fast normalisation: tiny vectors become zero.
SPM::V3d Normalised(const SPM::V3d& v)
{
    // The limit is on the squared length, so vectors shorter than 0.01 come back as zero.
    // RenderOriented tests for that zero.
    const float squared = v.GetSquaredLength();
    return squared < 0.0001f ? SPM::V3d(0, 0, 0) : v * (1.0f / std::sqrt(squared));
}

// Spreads the value evenly about its middle: a value of 10 with a bias of 4 gives results between
// 8 and 12.
float BiasDraw(float value, float bias)
{
    // A double holds a 32-bit draw exactly, so precision is lost only in the final conversion to
    // float.
    const float r = float(double(SYS::GetRndGenerator().NextUInt32()) / 4294967296.0);
    return value + bias * r - bias * 0.5f;
}

// Picks the start and end angle once for a particle or component. With no rotation both arguments
// keep what they held, and with a bias of 0 no random number is used up.
void DrawRotationRange(const RotationSettings& rotation, float& start, float& end)
{
    if (rotation.rotateType == RotationSettings::None)
        return;
    start = rotation.rotateStartBias != 0.0f ? BiasDraw(rotation.rotateStart, rotation.rotateStartBias)
                                             : rotation.rotateStart;
    // Equal ends mark a fixed angle, which RotationAt returns unchanged at any age.
    if (rotation.rotateType == RotationSettings::Rotate2dFix)
        end = start;
    else
        end = rotation.rotateEndBias != 0.0f ? BiasDraw(rotation.rotateEnd, rotation.rotateEndBias)
                                             : rotation.rotateEnd;
}

// Linear between the two angles and held at the ends: from 0 to 90 degrees, 250 ms into a life of
// 1000 gives 22.5.
float RotationAt(float start, float end, float elapsed, float life)
{
    // Returning here also avoids the division for a fixed angle, whatever the life is.
    if (start == end)
        return start;
    const float t = std::clamp(elapsed / life, 0.0f, 1.0f);
    return start + (end - start) * t;
}

// A template because the size and rotation getters are not part of the common base class. The
// result selects the sprite call made in OutputQuad.
template <class Definition>
bool IsSimpleDefinition(const Definition& definition)
{
    return definition.GetColorDefinition().IsSimple() && definition.GetSizeDefinition().IsSimple() &&
           definition.GetTextureDefinition().IsSimple() &&
           definition.GetRotation().rotateType == RotationSettings::None;
}

// The largest width or height of the size track's first and last keys.
float LargestSize(const SizeDefinition2D& size)
{
    const auto& keys = size.GetKeys();
    if (keys.empty()) {
        const SPM::V2d value = size.DefaultValue();
        return std::max(value.x, value.y);
    }
    const SPM::V2d& first = keys.begin()->second.value;
    const SPM::V2d& last = std::prev(keys.end())->second.value;
    return std::max({first.x, first.y, last.x, last.y});
}

// Grows the box in place, axis by axis. It never shrinks, so components can add their boxes in any
// order.
void Include(SPM::V3d& low, SPM::V3d& high, const SPM::V3d& boxLow, const SPM::V3d& boxHigh)
{
    low = SPM::V3d(std::min(low.x, boxLow.x), std::min(low.y, boxLow.y), std::min(low.z, boxLow.z));
    high = SPM::V3d(std::max(high.x, boxHigh.x), std::max(high.y, boxHigh.y), std::max(high.z, boxHigh.z));
}

// The radius is half the longest side, not half the diagonal. A sphere's own box has sides of 2r,
// so an unchanged box gives back the same sphere; the diagonal would enlarge it at each call.
void WriteBack(CLN::Sphere& sphere, const SPM::V3d& low, const SPM::V3d& high)
{
    const SPM::V3d side = high - low;
    sphere.Set((low + high) * 0.5f, std::max({side.x, side.y, side.z}) * 0.5f);
}

} // namespace

// The age starts negative by the delay: with 500 ms it begins at -500 and play starts once it
// reaches 0. The definition is kept by pointer and must outlive the component.
ComponentElt::ComponentElt(const ComponentDef_ABC& definition)
    : age(-static_cast<int32_t>(definition.GetStartDelay())), baseDefinition(&definition)
{
}

ComponentElt::~ComponentElt()
{
    node.Clear();
}

bool ComponentElt::HasLiveParticles() const
{
    // The cast makes a negative age huge (-1 becomes 4294967295), so a component still in its
    // delay reports false. A life span of 0 reports false too.
    return static_cast<uint32_t>(age) < baseDefinition->GetLifeSpan();
}

// Makes at most one change of state a call. A step long enough to cover both the delay and the
// life span still starts the component first and ends it in a later call.
void ComponentElt::Advance(uint32_t dt)
{
    age += static_cast<int32_t>(dt);
    switch (state) {
    case Waiting:
        // Update below runs whether or not the component starts here. When it does start, the
        // state is already Active, so a flow can emit in this same step.
        if (age >= 0)
            state = Start() ? Active : Dead;
        Update(dt);
        break;
    case Active: {
        const uint32_t lifeSpan = baseDefinition->GetLifeSpan();
        // A life span of 0 means no end. Widening to 64 bits keeps the signed age from being
        // compared as unsigned.
        if (lifeSpan != 0 && static_cast<int64_t>(lifeSpan) < age) {
            StopEmitting(false);
            state = Stopping;
        }
        Update(dt);
        break;
    }
    case Stopping:
        // Tested before Update, so a component with nothing left goes to Dead without another
        // step.
        if (!HasLiveParticles())
            state = Dead;
        else
            Update(dt);
        break;
    case Dead:
        break;
    }
}

// Looks up the texture rectangle for this age. With flip set, top and bottom change places, which
// the immediate quads ask for and the sprites do not.
void ComponentElt::ComputeUVs(float particleAge, float life, bool flip, SPM::V2d& first, SPM::V2d& second) const
{
    const TextureDefinition& texture = baseDefinition->GetTextureDefinition();
    // Without a texture the caller's values are left as they were.
    if (!texture.GetTexture())
        return;
    const UVs rectangle = texture.Compute(particleAge, life);
    first = SPM::V2d(rectangle.start.x, flip ? rectangle.end.y : rectangle.start.y);
    second = SPM::V2d(rectangle.end.x, flip ? rectangle.start.y : rectangle.end.y);
}

// Slides the point along its line from the eye, so it stays at the same place on screen while its
// depth changes. Callers must multiply the size by the returned factor, or the quad would look
// larger or smaller.
float ComponentElt::ApplyDepthBias(SPM::CameraNode& camera, SPM::V3d& point) const
{
    const SPM::V3d eye = camera.GetWorldMatrix().pos;
    const SPM::V3d d = point - eye;
    const float length = d.GetLength();
    // A point at the eye has no direction to move along.
    if (length <= 0.0f)
        return 1.0f;
    // With a bias of -20 at distance 100 the factor is 0.8: the point moves to distance 80 and a
    // size of 10 becomes 8.
    const float scale = 1.0f + baseDefinition->GetDepthBias() / length;
    point = eye + d * scale;
    return scale;
}

void ComponentElt::DrawScreenQuad(const SPM::V2d& centre, float depth, uint32_t colour, const UVs& rectangle,
                                  const SPM::V2d& halfSize, float degrees) const
{
    DPY::Immediate2dQuad quad(baseDefinition->GetTextureDefinition().GetTexture());
    if (std::fabs(degrees) < 0.00001f)
        quad.SetPosition(SPM::V2d(centre.x - halfSize.x, centre.y - halfSize.y),
                         SPM::V2d(centre.x + halfSize.x, centre.y + halfSize.y));
    else
        quad.SetRotatedPosition(centre, halfSize, degrees);
    quad.SetDepth(depth);
    quad.SetUV(rectangle.start, rectangle.end);
    quad.SetColour(colour);
    quad.Render();
}

SPM::V3d ComponentElt::ToViewSpace(SPM::CameraNode& camera, const SPM::V3d& point) const
{
    return point * camera.GetViewMatrix();
}

SPM::V3d ComponentElt::GetViewPosition(SPM::CameraNode& camera)
{
    return ToViewSpace(camera, node.GetWorldMatrix().pos);
}

// Takes a centre already in view space, and a half size already scaled by the depth bias. Without
// a renderer or its sprite renderer, the quad is drawn at once.
void ComponentElt::OutputQuad(const SPM::V3d& view, uint32_t colour, const SPM::V2d& halfSize, float particleAge,
                              float life, float degrees) const
{
    DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer();
    DPY::AbstractSpriteRenderer* const sprites = renderer ? renderer->GetSpriteRenderer() : nullptr;
    UVs rectangle;
    ComputeUVs(particleAge, life, sprites == nullptr, rectangle.start, rectangle.end);
    if (!sprites) {
        DrawScreenQuad(SPM::V2d(view.x, view.y), view.z, colour, rectangle, halfSize, degrees);
        return;
    }
    DPY::Sprite sprite;
    sprite.x = view.x;
    sprite.y = view.y;
    sprite.z = view.z;
    sprite.colour = colour;
    sprite.u0 = rectangle.start.x;
    sprite.v0 = rectangle.start.y;
    sprite.u1 = rectangle.end.x;
    sprite.v1 = rectangle.end.y;
    sprite.halfWidth = halfSize.x;
    sprite.halfHeight = halfSize.y;
    sprite.angle = degrees;
    DPY::AbstractTexture* const texture = baseDefinition->GetTextureDefinition().GetTexture();
    // The flag is set in the constructors from the definition of that moment, so later edits do
    // not change which call is used.
    if (simple)
        sprites->AddSprites(texture, sprite);
    else
        sprites->AddSprite(texture, sprite);
}

// Restores the delay in the age but leaves the state alone.
void ComponentElt::ResetAge()
{
    age = -static_cast<int32_t>(baseDefinition->GetStartDelay());
}

// Only rows 0 to 2 are scaled. The factor applies to the current matrix, so calls add up: 2 and
// then 3 gives 6.
void ComponentElt::ScaleLocalMatrix(float factor)
{
    SPM::Mtx4x3 local = node.GetLocalMatrix();
    for (int row = 0; row < 3; ++row)
        local.Row(row) = local.Row(row) * factor;
    node.SetLocalMatrix(local);
}

ComponentElt_Trail::ComponentElt_Trail(const TrailDefinition& definition)
    : ComponentElt(definition), definition(definition), time(SYS::CurrentTimeMs())
{
    // The buffer gets its size once, here. Render limits its vertex count to it, since the
    // capacity in the definition can change later.
    mesh.Construct(DPY::PrimitiveType::eTriangleStrip, std::max<uint32_t>(2, definition.GetParticleCapacity()),
                   kVertexCaps, kVertexFormat);
    constants.SetSampler(0, definition.GetTextureDefinition().GetTexture());
}

bool ComponentElt_Trail::Start()
{
    time = SYS::CurrentTimeMs();
    // Makes the time since the last emission as large as the clock itself, so the gap does not
    // hold back the first pair.
    lastEmissionTime = 0;
    return true;
}

// Expired particles go first to make room for Emit, and Refresh comes last so that a new pair also
// gets its texture coordinates and colour in this step.
void ComponentElt_Trail::Update(uint32_t dt)
{
    // The clock is read at the start and then advanced by the steps passed in, so ages and gaps
    // follow those steps and not the system time.
    time += dt;
    while (!particles.empty() && particles.front().death < time)
        particles.pop_front();
    Emit();
    Refresh();
}

// Adds one pair of particles across the emitter once the gap has passed and the emitter has moved.
// Particles enter and leave in twos, with side -1 first, and Refresh relies on that order.
void ComponentElt_Trail::Emit()
{
    if (state == Stopping)
        return;
    if (!(static_cast<float>(time - lastEmissionTime) > definition.GetEmitGap()))
        return;
    // Signed, so that a queue longer than a lowered capacity gives a negative room instead of
    // wrapping. With a capacity of 67 and 66 queued the room is 1, too little for a pair.
    const int64_t room = int64_t(definition.GetParticleCapacity()) - int64_t(particles.size());
    if (room < 2) {
        if (particles.size() < 2) {
            SYS_LOG_WARN(Logger(), "ComponentElt_Trail",
                         "Particle buffer for trail effect is *REALLY* too small. You should consider increasing "
                         "the max number of particles.\n");
            return;
        }
        // The oldest pair goes as a whole. Removing a single particle would swap the two edges of
        // the strip.
        particles.pop_front();
        particles.pop_front();
    }
    const SPM::Mtx4x3& world = node.GetWorldMatrix();
    // The distance is squared, so the emitter must be more than 10 units from the last pair. The
    // emission time is not touched here, so the test is made again in the next update.
    if (SPM::V3d::SquaredDistance(world.pos, lastEmission.pos) <= 100.0f)
        return;
    lastEmission = world;

    const uint32_t life = static_cast<uint32_t>(std::lround(definition.GetParticleLife()));
    const uint32_t colour = FirstKeyValue(definition.GetColorDefinition());
    for (const float side : {-1.0f, 1.0f}) {
        TrailParticle particle;
        particle.birth = time;
        particle.death = time + life;
        // A trail size of 20 puts the two particles 10 units to either side, along the emitter's
        // right axis.
        particle.position = world.pos + world.right * (side * definition.GetTrailSize() * 0.5f);
        particle.u = 0.0f;
        particle.v = side < 0.0f ? 0.0f : 1.0f;
        particle.colour = colour;
        particles.push_back(particle);
    }
    lastEmissionTime = time;

    // A new quad that crosses itself keeps its side -1 edge where it was. In
    // an untwisted quad (p0, p1, p2) and (p0, p2, p3) turn opposite ways, so
    // the same turn means the new pair is crossed.
    const std::size_t count = particles.size();
    if (count >= 4) {
        const SPM::V3d& p0 = particles[count - 4].position;
        const SPM::V3d d1 = particles[count - 3].position - p0;
        const SPM::V3d d2 = particles[count - 2].position - p0;
        const SPM::V3d d3 = particles[count - 1].position - p0;
        // With p0 (0,0), p1 (0,1), p2 (1,0), p3 (1,1) the turns are -1 and 1, so the product is
        // negative and nothing changes. Swapping p2 and p3 gives -1 and -1, a positive product,
        // and p2 moves onto p0, which leaves a triangle.
        if (SPM::V3d::Dot(SPM::V3d::Cross(d1, d2), SPM::V3d::Cross(d2, d3)) > 0.0f)
            particles[count - 2].position = p0;
    }
}

// Recomputes texture coordinates and colour from the age, replacing the values Emit stored.
void ComponentElt_Trail::Refresh()
{
    const UVs rectangle = FirstKeyValue(definition.GetTextureDefinition());
    const float life = definition.GetParticleLife();
    const ColorDefinition& colours = definition.GetColorDefinition();
    bool first = true;
    for (TrailParticle& particle : particles) {
        const float particleAge = static_cast<float>(time - particle.birth);
        particle.u = particleAge / life * (rectangle.end.x - rectangle.start.x);
        // The flag alternates along the queue, giving one edge of the strip the start and the
        // other the end of the rectangle. It is correct because the front is always the first
        // particle of a pair.
        particle.v = first ? rectangle.start.y : rectangle.end.y;
        first = !first;
        particle.colour = colours.Compute(particleAge, static_cast<float>(particle.death - particle.birth));
    }
}

void ComponentElt_Trail::Render(SPM::CameraNode&)
{
    DPY::AbstractVertexBuffer* const buffer = mesh.GetVertexBuffer();
    // Two pairs are needed for one quad. The buffer may also be missing.
    if (particles.size() <= 3 || !buffer)
        return;
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(particles.size()), buffer->GetVertexCount());
    auto* const vertices = static_cast<TrailVertex*>(buffer->Lock(DPY::LockFlags::kDiscard, count, 0));
    if (!vertices)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const TrailParticle& particle = particles[i];
        TrailVertex& vertex = vertices[i];
        vertex.position[0] = particle.position.x;
        vertex.position[1] = particle.position.y;
        vertex.position[2] = particle.position.z;
        vertex.colour = particle.colour;
        vertex.u = particle.u;
        vertex.v = particle.v;
    }
    // The buffer has to be unlocked before the mesh is drawn from it.
    buffer->Unlock();
    // The particles are stored in world space, so a world matrix left from an earlier draw would
    // move them a second time.
    if (DPY::AbstractRenderer* const renderer = DPY::CurrentRenderer())
        if (DPY::AbstractDriver* const driver = renderer->GetDriver())
            driver->SetWorldTransform(SPM::Mtx4x3::Identity());
    // A strip of n vertices has n - 2 triangles: 6 particles give 4.
    DPY::Mesh::Render(mesh, EffectDefinitionHandler::GetSharedShadingEffect(), &constants, count - 2, 0, 0);
}

// Takes in the newest and the oldest particle. An empty trail adds nothing to the box.
void ComponentElt_Trail::ExtendBounds(CLN::Sphere& sphere)
{
    SPM::V3d low;
    SPM::V3d high;
    sphere.GetAABB(low, high);
    if (!particles.empty()) {
        for (const SPM::V3d* p : {&particles.back().position, &particles.front().position}) {
            low = SPM::V3d(std::min(low.x, p->x), std::min(low.y, p->y), std::min(low.z, p->z));
            high = SPM::V3d(std::max(high.x, p->x), std::max(high.y, p->y), std::max(high.z, p->z));
        }
    }
    WriteBack(sphere, low, high);
}

// Without the flag nothing needs doing here: Advance sets the Stopping state, which keeps Emit
// from adding pairs, and the rest die of age.
void ComponentElt_Trail::StopEmitting(bool immediately)
{
    if (immediately)
        particles.clear();
}

void ComponentElt_Trail::Reset()
{
    particles.clear();
    Start();
}

// The pool is allocated up front and its slots are reused. A slot is free when its remaining time
// is not above 0.
ComponentElt_Flow::ComponentElt_Flow(const FlowDefinition& definition)
    : ComponentElt(definition), definition(definition), particles(definition.GetMaxParticles())
{
    simple = IsSimpleDefinition(definition);
}

bool ComponentElt_Flow::Start()
{
    // The first update emits at once.
    emitTimer = -1.0f;
    return true;
}

// Fills one free slot, and returns false when the limit is reached or no slot is free, which ends
// the caller's loop.
bool ComponentElt_Flow::EmitOne()
{
    if (liveCount >= definition.GetMaxParticles())
        return false;
    FlowParticle* record = nullptr;
    for (FlowParticle& candidate : particles)
        if (!(candidate.remaining > 0.0f)) {
            record = &candidate;
            break;
        }
    if (!record)
        return false;
    const float r = float(double(SYS::GetRndGenerator().NextUInt32()) / 4294967296.0);
    // The next gap varies from half to one and a half times the setting: 100 ms gives 50 to 150.
    // The last particle of an emission decides, and if none is emitted the timer stays negative
    // and the next update tries again.
    emitTimer = definition.GetEmitGap() * (0.5f + r);
    const SPM::Mtx4x3& emitter = node.GetWorldMatrix();
    SPM::V3d velocity;
    SPM::V3d offset;
    definition.GetInitialVelocity(velocity, offset);
    if (!definition.IsGlobalForce())
        velocity = velocity * emitter.GetRotation();
    record->velocity = velocity;
    // A connected particle stores just its offset, and Render adds the emitter's position of that
    // moment. Otherwise the world position is fixed here.
    record->position = definition.IsConnectedToEmitter() ? offset : emitter.pos + offset;
    record->life = record->remaining = definition.GetParticleLife();
    // New particles are added after the motion loop in Update, so these first-key values are what
    // Render shows until the next step.
    record->size = FirstKeyValue(definition.GetSizeDefinition());
    record->colour = FirstKeyValue(definition.GetColorDefinition());
    DrawRotationRange(definition.GetRotation(), record->rotationStart, record->rotationEnd);
    ++liveCount;
    return true;
}

// Ages and moves the living particles first and emits afterwards, so a new particle does not lose
// part of its life to the step that made it.
void ComponentElt_Flow::Update(uint32_t dt)
{
    // The pool only grows here. After the limit is lowered the extra slots remain, and the count
    // test in EmitOne holds the new limit.
    if (particles.size() < definition.GetMaxParticles())
        particles.resize(definition.GetMaxParticles());
    // Counted afresh in the loop below, so that EmitOne compares the limit with the particles that
    // survived this step.
    liveCount = 0;
    SPM::V3d force = definition.GetForce();
    if (!definition.IsGlobalForce())
        force = force * node.GetWorldMatrix().GetRotation();
    const float step = static_cast<float>(dt);
    force = force * step;
    const bool rotating = definition.GetRotation().rotateType != RotationSettings::None;
    for (FlowParticle& particle : particles) {
        particle.remaining -= step;
        if (!(particle.remaining > 0.0f))
            continue;
        ++liveCount;
        // Velocity changes before position. A velocity of 0.1 with a force of -0.0001 over 16 ms
        // becomes 0.0984, and the particle moves 1.5744 units.
        particle.velocity = particle.velocity + force;
        particle.position = particle.position + particle.velocity * step;
        const float elapsed = particle.life - particle.remaining;
        particle.size = definition.GetSizeDefinition().Compute(elapsed, particle.life);
        particle.colour = definition.GetColorDefinition().Compute(elapsed, particle.life);
        if (rotating)
            particle.rotation = RotationAt(particle.rotationStart, particle.rotationEnd, elapsed, particle.life);
    }
    // While waiting or stopping, existing particles still age and move but no new ones appear.
    if (state != Active)
        return;
    emitTimer -= step;
    if (emitTimer < 0.0f) {
        const uint32_t count = definition.GetEmitCount();
        // A full array ends the emission: the drawn count may be huge.
        for (uint32_t i = 0; i < count && EmitOne(); ++i) {
        }
    }
}

void ComponentElt_Flow::Render(SPM::CameraNode& camera)
{
    if (!HasLiveParticles())
        return;
    const SPM::V3d emitter = node.GetWorldMatrix().pos;
    const SPM::Mtx4x3 view = camera.GetViewMatrix();
    const bool connected = definition.IsConnectedToEmitter();
    const bool rotating = definition.GetRotation().rotateType != RotationSettings::None;
    for (const FlowParticle& particle : particles) {
        if (!(particle.remaining > 0.0f))
            continue;
        // Works on a copy, because the depth bias must affect drawing only and not the particle's
        // motion.
        SPM::V3d world = connected ? particle.position + emitter : particle.position;
        const float k = ApplyDepthBias(camera, world);
        const SPM::V3d inView = world * view;
        // Particles outside the near and far planes are skipped one by one. The test uses the
        // position after the depth bias.
        if (!(inView.z > camera.GetNear() && inView.z < camera.GetFar()))
            continue;
        OutputQuad(inView, particle.colour, SPM::V2d(particle.size.x * k, particle.size.y * k),
                   particle.life - particle.remaining, particle.life, rotating ? particle.rotation : 0.0f);
    }
}

// Estimates the space from the settings instead of visiting the particles: one box round the
// emitter and a second one where a particle's travel would end.
void ComponentElt_Flow::ExtendBounds(CLN::Sphere& sphere)
{
    SPM::V3d low;
    SPM::V3d high;
    sphere.GetAABB(low, high);
    const SPM::V3d emitter = node.GetWorldMatrix().pos;
    const SPM::V3d reach = definition.GetEmitterSize() + LargestSize(definition.GetSizeDefinition()) * 0.5f;
    Include(low, high, emitter - reach, emitter + reach);
    // With the defaults, the direction becomes (0, 1, 0), the force makes it 0.9999, and times
    // 1000 ms and a speed of 0.1 the travel is 99.99 units up.
    const SPM::V3d travel = (Normalised(definition.GetInitialDirection()) + definition.GetForce()) *
                            definition.GetNominalParticleLife() *
                            (definition.GetInitialSpeed() + definition.GetInitialSpeedBias());
    Include(low, high, emitter - reach + travel, emitter + reach + travel);
    WriteBack(sphere, low, high);
}

void ComponentElt_Flow::StopEmitting(bool immediately)
{
    if (!immediately)
        return;
    // A remaining time of 0 frees the slot and keeps Render from drawing it.
    for (FlowParticle& particle : particles)
        particle.remaining = 0.0f;
}

void ComponentElt_Flow::Reset()
{
    particles.resize(definition.GetMaxParticles());
}

ComponentElt_FlowTrail::ComponentElt_FlowTrail(const FlowTrailDefinition& definition)
    : ComponentElt(definition), definition(definition), points(definition.GetQuadCount())
{
    simple = IsSimpleDefinition(definition);
    DrawRotationRange(definition.GetRotation(), rotationStart, rotationEnd);
}

bool ComponentElt_FlowTrail::Start()
{
    const SPM::V3d emitter = node.GetWorldMatrix().pos;
    // The chain starts folded up at the emitter. Left at the origin, the links would be drawn as a
    // line from there to the effect.
    std::fill(points.begin(), points.end(), emitter);
    return true;
}

// Pulls the links after the emitter like a rope: a link moves only when it is farther than one
// segment from its reference point, and a pulled link becomes the reference for the next.
void ComponentElt_FlowTrail::Update(uint32_t)
{
    if (points.size() != definition.GetQuadCount())
        points.resize(definition.GetQuadCount(), SPM::V3d(0, 0, 0));
    // Also keeps the division below from dividing by zero.
    if (points.empty())
        return;
    const float segment = definition.GetLength() / static_cast<float>(points.size());
    SPM::V3d reference = node.GetWorldMatrix().pos;
    for (SPM::V3d& point : points) {
        const SPM::V3d towards = reference - point;
        const float squared = towards.GetSquaredLength();
        if (!(squared > segment * segment))
            continue;
        const float distance = std::sqrt(squared);
        // With a segment of 10 and a link 25 units away, the link moves 15 / 25 of the way and
        // ends exactly 10 from the reference. The distance cannot be 0 here, as its square
        // exceeded that of the segment.
        point = point + towards * ((distance - segment) / distance);
        reference = point;
    }
}

void ComponentElt_FlowTrail::Render(SPM::CameraNode& camera)
{
    const SPM::Mtx4x3 view = camera.GetViewMatrix();
    const bool rotating = definition.GetRotation().rotateType != RotationSettings::None;
    const float count = static_cast<float>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The index stands in for the age and the number of links for the life. In a chain of 10,
        // link 5 takes the values at half life and the last link those at nine tenths.
        const float index = static_cast<float>(i);
        SPM::V3d world = points[i];
        const float k = ApplyDepthBias(camera, world);
        const SPM::V3d inView = world * view;
        if (!(inView.z > camera.GetNear() && inView.z < camera.GetFar()))
            continue;
        const SPM::V2d size = definition.GetSizeDefinition().Compute(index, count);
        OutputQuad(inView, definition.GetColorDefinition().Compute(index, count), SPM::V2d(size.x * k, size.y * k),
                   index, count, rotating ? RotationAt(rotationStart, rotationEnd, index, count) : 0.0f);
    }
}

// Reaches the whole length to every side, since the chain can trail off in any direction from the
// emitter.
void ComponentElt_FlowTrail::ExtendBounds(CLN::Sphere& sphere)
{
    SPM::V3d low;
    SPM::V3d high;
    sphere.GetAABB(low, high);
    const SPM::V3d emitter = node.GetWorldMatrix().pos;
    const float reach = definition.GetLength() + LargestSize(definition.GetSizeDefinition());
    Include(low, high, emitter - reach, emitter + reach);
    WriteBack(sphere, low, high);
}

void ComponentElt_FlowTrail::Reset()
{
    DrawRotationRange(definition.GetRotation(), rotationStart, rotationEnd);
}

ComponentElt_Billboard::ComponentElt_Billboard(const BillboardDefinition& definition)
    : ComponentElt(definition), definition(definition)
{
    simple = IsSimpleDefinition(definition);
    DrawRotationRange(definition.GetRotation(), rotationStart, rotationEnd);
}

// Draws new angles, so a restarted billboard can show another rotation than before.
void ComponentElt_Billboard::Reset()
{
    DrawRotationRange(definition.GetRotation(), rotationStart, rotationEnd);
    shown = true;
}

void ComponentElt_Billboard::Render(SPM::CameraNode& camera)
{
    if (!shown)
        return;
    // During the start delay the age is negative. The tracks are then read at 0.
    const float elapsed = age < 0 ? 0.0f : static_cast<float>(age);
    const float life = static_cast<float>(definition.GetLifeSpan());
    const SPM::V2d size = definition.GetSizeDefinition().Compute(elapsed, life);
    const uint32_t colour = definition.GetColorDefinition().Compute(elapsed, life);
    switch (definition.GetBillboardType()) {
    case 0: {
        // A copy again, so the depth bias does not move the node.
        SPM::V3d world = node.GetWorldMatrix().pos;
        const float k = ApplyDepthBias(camera, world);
        const SPM::V3d inView = world * camera.GetViewMatrix();
        if (!(inView.z > camera.GetNear() && inView.z < camera.GetFar()))
            return;
        OutputQuad(inView, colour, SPM::V2d(size.x * k, size.y * k), elapsed, life,
                   RotationAt(rotationStart, rotationEnd, elapsed, life));
        break;
    }
    case 1:
        RenderOriented(camera, elapsed, colour, size);
        break;
    default:
        break;
    }
}

// Turns the quad about its direction axis until its normal points as nearly to the camera as that
// axis allows, then draws it from four corners in view space.
void ComponentElt_Billboard::RenderOriented(SPM::CameraNode& camera, float elapsed, uint32_t colour,
                                            const SPM::V2d& size)
{
    const SPM::Mtx4x3& emitter = node.GetWorldMatrix();
    const SPM::Mtx3& turn = emitter.GetRotation();
    const SPM::V3d normal = SPM::V3d::Cross(definition.GetXAxis(), definition.GetYAxis()) * turn;
    const SPM::V3d direction = definition.GetDirection() * turn;
    const SPM::V3d toCamera = Normalised(camera.GetWorldMatrix().pos - emitter.pos);
    // Removing the part along the axis leaves both vectors in the plane of rotation, where the
    // angle between them is the turn needed. This takes the direction to be of unit length.
    const SPM::V3d projectedNormal = Normalised(normal - direction * SPM::V3d::Dot(normal, direction));
    const SPM::V3d projectedCamera = Normalised(toCamera - direction * SPM::V3d::Dot(toCamera, direction));
    SPM::Mtx3 facing = SPM::Mtx4x3::Identity().GetRotation();
    // A normal along the axis cannot be turned towards the camera.
    if (projectedNormal.GetSquaredLength() != 0.0f) {
        // Rounding can push the product slightly past 1, for which acos would return NaN.
        const float cosine = std::clamp(SPM::V3d::Dot(projectedNormal, projectedCamera), -1.0f, 1.0f);
        float degrees = std::acos(cosine) * 57.29577951308232f;
        // The arc cosine gives no sign, so the cross product supplies it. For axis (0,1,0) and
        // normal (0,0,1), a camera towards (1,0,0) gives 90 degrees and one towards (-1,0,0) gives
        // -90.
        if (SPM::V3d::Dot(SPM::V3d::Cross(projectedNormal, projectedCamera), direction) < 0.0f)
            degrees = -degrees;
        // Built about the unrotated direction, because the corner products below apply this matrix
        // before the emitter's rotation.
        facing = SPM::Mtx4x3(definition.GetDirection(), degrees).GetRotation();
    }
    const SPM::Mtx4x3 view = camera.GetViewMatrix();
    SPM::V3d world = emitter.pos;
    const float k = ApplyDepthBias(camera, world);
    const SPM::V3d centre = world * view;
    // Order matters: first the turn about the axis, then the emitter's rotation, then the view.
    // The depth bias factor scales the size as it does for sprites.
    const SPM::V3d x = definition.GetXAxis() * facing * turn * view.GetRotation() * (size.x * k);
    const SPM::V3d y = definition.GetYAxis() * facing * turn * view.GetRotation() * (size.y * k);
    const SPM::V3d corners[4] = {centre - x - y, centre - x + y, centre + x - y, centre + x + y};
    UVs rectangle;
    // Flipped, as this path always draws an immediate quad, like OutputQuad without a sprite
    // renderer.
    ComputeUVs(elapsed, static_cast<float>(definition.GetLifeSpan()), true, rectangle.start, rectangle.end);
    DPY::Immediate2dQuad quad(definition.GetTextureDefinition().GetTexture());
    for (unsigned i = 0; i < 4; ++i)
        quad.SetCorner(i, SPM::V2d(corners[i].x, corners[i].y));
    // The four corners share the depth of the centre, so a tilted quad is depth tested as if it
    // were flat to the screen.
    quad.SetDepth(centre.z);
    quad.SetUV(rectangle.start, rectangle.end);
    quad.SetColour(colour);
    quad.Render();
}

void ComponentElt_Billboard::ExtendBounds(CLN::Sphere& sphere)
{
    SPM::V3d low;
    SPM::V3d high;
    sphere.GetAABB(low, high);
    const SPM::V3d emitter = node.GetWorldMatrix().pos;
    // Half the largest size in every direction covers the quad however it is turned about the
    // emitter by the camera, without needing the camera here.
    const float reach = LargestSize(definition.GetSizeDefinition()) * 0.5f;
    Include(low, high, emitter - reach, emitter + reach);
    WriteBack(sphere, low, high);
}

} // namespace VFX
