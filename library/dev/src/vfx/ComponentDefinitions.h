/*
 * Holds the settings that a running part of an effect reads while it plays, with one class for
 * each of four kinds above a shared base. The base keeps what the kinds have in common, such as
 * timing, blending, colour and texture; a derived class adds its own numbers and passes its type
 * tag to the base constructor. Settings are read from and written to a configuration section, and
 * CreateElement makes the component that plays them. That component keeps a pointer to its
 * definition and reads it again in later updates, so the definition must outlive it, and a changed
 * setting can reach effects already running.
 */
#pragma once

#include <cstdint>

#include "library/dev/src/dpy/Blend.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/V3d.h"
#include "library/dev/src/vfx/Definitions.h"

class SYS_Option;

namespace VFX {

class ComponentElt;

enum eComponentType : uint32_t
{
    Trail = 0,
    FlowTrail = 1,
    Billboard = 2,
    Flow = 3,
};

// Buffers are sized from a few numbers of the file, which may come with
// downloaded content.
constexpr uint32_t kMaxParticleBuffer = 10000;

// The settings of one part of an effect, shared by its running instances.
class ComponentDef_ABC
{
public:
    // Lets a definition of any kind be deleted through a base pointer.
    virtual ~ComponentDef_ABC() = default;
    // The running component of this kind; null when memory runs out.
    virtual ComponentElt* CreateElement() const = 0;
    // The configuration's current section is the component's.
    virtual bool ReadAsciiSection(SYS_Option& option) = 0;
    virtual bool WriteAsciiSection(SYS_Option& option) const = 0;

    eComponentType GetType() const { return type; }

    // Milliseconds of active play. A value of 0 sets no end: ComponentElt::Advance then never
    // stops the component by age.
    uint32_t GetLifeSpan() const { return lifeSpan; }
    void SetLifeSpan(uint32_t value) { lifeSpan = value; }
    // Milliseconds before the component starts. Its age begins at minus this value and starting
    // waits until the age reaches 0.
    uint32_t GetStartDelay() const { return startDelay; }
    void SetStartDelay(uint32_t value) { startDelay = value; }
    DPY::Blend::Mode GetBlendSrc() const { return blendSrc; }
    void SetBlendSrc(DPY::Blend::Mode value) { blendSrc = value; }
    DPY::Blend::Mode GetBlendDst() const { return blendDst; }
    void SetBlendDst(DPY::Blend::Mode value) { blendDst = value; }
    const SPM::Mtx4x3& GetLocalMatrix() const { return localMatrix; }
    void SetLocalMatrix(const SPM::Mtx4x3& value) { localMatrix = value; }
    // Distance by which a drawn point is moved along the line from the eye. Negative values pull
    // it towards the camera.
    float GetDepthBias() const { return depthBias; }
    void SetDepthBias(float value) { depthBias = value; }
    bool GetTestDepth() const { return testDepth; }
    void SetTestDepth(bool value) { testDepth = value; }
    bool IsAffectedByFog() const { return affectedByFog; }
    void SetAffectedByFog(bool value) { affectedByFog = value; }

    // The non-const getters hand out the member itself, so edits through them change this
    // definition in place.
    ColorDefinition& GetColorDefinition() { return color; }
    const ColorDefinition& GetColorDefinition() const { return color; }
    TextureDefinition& GetTextureDefinition() { return texture; }
    const TextureDefinition& GetTextureDefinition() const { return texture; }

protected:
    // The tag is fixed here by the derived class and has no setter, so it cannot drift from the
    // real class.
    explicit ComponentDef_ABC(eComponentType type) : type(type) {}
    // Copying is protected here and public in the derived classes, so a copy is made as its full
    // kind. Assignment is deleted, since through base references it could put one kind's tag on
    // another.
    ComponentDef_ABC(const ComponentDef_ABC&) = default;
    ComponentDef_ABC& operator=(const ComponentDef_ABC&) = delete;

    void ReadCommon(SYS_Option& option);
    void WriteCommon(SYS_Option& option) const;

    uint32_t lifeSpan = 0;
    uint32_t startDelay = 0;
    // Source alpha with a destination factor of one makes additive blending: the texel times its
    // alpha is added to what is already on screen.
    DPY::Blend::Mode blendSrc = DPY::Blend::BLEND_SRC_ALPHA;
    DPY::Blend::Mode blendDst = DPY::Blend::BLEND_ONE;
    SPM::Mtx4x3 localMatrix = SPM::Mtx4x3::Identity();
    eComponentType type;
    ColorDefinition color;
    TextureDefinition texture;
    // At 100 units from the eye, -20 draws the point at 80 units. ApplyDepthBias also returns the
    // ratio 0.8, by which callers shrink the size so it looks the same on screen.
    float depthBias = -20.0f;
    bool testDepth = true;
    bool affectedByFog = true;
};

// Settings of a ribbon left behind a moving emitter. The capacity has a getter but no public
// setter.
class TrailDefinition : public ComponentDef_ABC
{
public:
    TrailDefinition() : ComponentDef_ABC(Trail) {}
    TrailDefinition(const TrailDefinition&) = default;

    ComponentElt* CreateElement() const override;
    bool ReadAsciiSection(SYS_Option& option) override;
    bool WriteAsciiSection(SYS_Option& option) const override;

    // Milliseconds that must be exceeded between two emissions. The emitter must also have moved,
    // so this is a lower limit and not a fixed rate.
    float GetEmitGap() const { return emitGap; }
    void SetEmitGap(float value);
    float GetParticleLife() const { return particleLife; }
    void SetParticleLife(float value);
    // Full width of the ribbon: an emission puts one particle half of this to either side of the
    // emitter.
    float GetTrailSize() const { return trailSize; }
    void SetTrailSize(float value) { trailSize = value; }
    uint32_t GetParticleCapacity() const { return particleCapacity; }

private:
    // Two particles an emission; `section` names the warning of a capped buffer.
    void ComputeCapacity(const std::string& section);

    float emitGap = 30.0f;
    float particleLife = 1000.0f;
    float trailSize = 20.0f;
    // Agrees with the two defaults above: 1000 / 30 is 33.3 emissions in one life, at two
    // particles each 66.7, rounded up to 67.
    uint32_t particleCapacity = 67;
};

// Settings of a particle fountain. Values with a bias have a nominal part and a spread, and the
// component asks for the resulting life, count and velocity as it emits.
class FlowDefinition : public ComponentDef_ABC
{
public:
    FlowDefinition() : ComponentDef_ABC(Flow) {}
    FlowDefinition(const FlowDefinition&) = default;

    ComponentElt* CreateElement() const override;
    bool ReadAsciiSection(SYS_Option& option) override;
    bool WriteAsciiSection(SYS_Option& option) const override;

    // Uniform in [value - bias/2, value + bias/2); no draw for a tiny bias.
    static float RandomValue(float value, float bias);
    // Taken once for a new particle and stored in it as its life. Use GetNominalParticleLife where
    // the plain setting is needed, as the bounds do.
    float GetParticleLife() const;
    uint32_t GetEmitCount() const;
    // Fills both arguments. The position is an offset from the emitter, and the velocity is still
    // unrotated: EmitOne turns it when the force is not global.
    void GetInitialVelocity(SPM::V3d& velocity, SPM::V3d& position) const;

    const SPM::V3d& GetEmitterSize() const { return emitterSize; }
    void SetEmitterSize(const SPM::V3d& value) { emitterSize = value; }
    uint32_t GetParticleEmit() const { return particleEmit; }
    void SetParticleEmit(uint32_t value) { particleEmit = value; }
    uint32_t GetParticleEmitBias() const { return particleEmitBias; }
    void SetParticleEmitBias(uint32_t value) { particleEmitBias = value; }
    float GetEmitGap() const { return emitGap; }
    void SetEmitGap(float value) { emitGap = value; }
    float GetEmitGapBias() const { return emitGapBias; }
    void SetEmitGapBias(float value) { emitGapBias = value; }
    float GetNominalParticleLife() const { return particleLife; }
    void SetParticleLife(float value) { particleLife = value; }
    float GetParticleLifeBias() const { return particleLifeBias; }
    void SetParticleLifeBias(float value) { particleLifeBias = value; }
    float GetInitialSpeed() const { return initialSpeed; }
    void SetInitialSpeed(float value) { initialSpeed = value; }
    float GetInitialSpeedBias() const { return initialSpeedBias; }
    void SetInitialSpeedBias(float value) { initialSpeedBias = value; }
    const SPM::V3d& GetInitialDirection() const { return initialDirection; }
    void SetInitialDirection(const SPM::V3d& value) { initialDirection = value; }
    const SPM::V3d& GetInitialDirectionBias() const { return initialDirectionBias; }
    void SetInitialDirectionBias(const SPM::V3d& value) { initialDirectionBias = value; }
    const SPM::V3d& GetForce() const { return force; }
    void SetForce(const SPM::V3d& value) { force = value; }
    // Governs more than the force: when false, the initial velocity is turned with the emitter as
    // well.
    bool IsGlobalForce() const { return globalForce; }
    void SetGlobalForce(bool value) { globalForce = value; }
    // When true, particle positions are kept relative to the emitter and move along with it. When
    // false they are world positions and stay behind.
    bool IsConnectedToEmitter() const { return connectedToEmitter; }
    void SetConnectedToEmitter(bool value) { connectedToEmitter = value; }
    // Size of the particle pool and the limit on particles alive at once.
    uint32_t GetMaxParticles() const { return maxParticles; }
    void SetMaxParticles(uint32_t value) { maxParticles = value; }

    SizeDefinition2D& GetSizeDefinition() { return size; }
    const SizeDefinition2D& GetSizeDefinition() const { return size; }
    RotationSettings& GetRotation() { return rotation; }
    const RotationSettings& GetRotation() const { return rotation; }

private:
    SPM::V3d emitterSize{1.0f, 1.0f, 1.0f};
    uint32_t particleEmit = 5;
    uint32_t particleEmitBias = 0;
    float emitGap = 100.0f;
    float emitGapBias = 0.0f;
    float particleLife = 1000.0f;
    float particleLifeBias = 0.0f;
    float initialSpeed = 0.1f;
    float initialSpeedBias = 0.0f;
    SPM::V3d initialDirection{0.0f, 1.001f, 0.0f};
    SPM::V3d initialDirectionBias{0.0f, 0.0f, 0.0f};
    // In units per millisecond squared. Over the default life of 1000 ms it changes the velocity
    // by -0.1, as much as the default initial speed.
    SPM::V3d force{0.0f, -0.0001f, 0.0f};
    bool globalForce = true;
    bool connectedToEmitter = true;
    // At 5 particles a time, two emissions fill the pool, and later ones must wait for a particle
    // to die.
    uint32_t maxParticles = 10;
    SizeDefinition2D size;
    RotationSettings rotation;
};

// Settings of a chain of quads dragged behind the emitter. Size, colour and rotation are looked up
// by position in the chain, not by time.
class FlowTrailDefinition : public ComponentDef_ABC
{
public:
    FlowTrailDefinition() : ComponentDef_ABC(FlowTrail) {}
    FlowTrailDefinition(const FlowTrailDefinition&) = default;

    ComponentElt* CreateElement() const override;
    bool ReadAsciiSection(SYS_Option& option) override;
    bool WriteAsciiSection(SYS_Option& option) const override;

    uint32_t GetQuadCount() const { return quadCount; }
    void SetQuadCount(uint32_t value) { quadCount = value; }
    float GetLength() const { return length; }
    void SetLength(float value) { length = value; }

    SizeDefinition2D& GetSizeDefinition() { return size; }
    const SizeDefinition2D& GetSizeDefinition() const { return size; }
    RotationSettings& GetRotation() { return rotation; }
    const RotationSettings& GetRotation() const { return rotation; }

private:
    // Length divided by this count is the largest gap a link is pulled back to: 100 / 10 gives 10
    // units.
    uint32_t quadCount = 10;
    float length = 100.0f;
    SizeDefinition2D size;
    RotationSettings rotation;
};

// Settings of a single quad, either facing the camera or turning about an axis of its own.
class BillboardDefinition : public ComponentDef_ABC
{
public:
    // The life span belongs to the base, so it cannot stand in this class's initialiser list and
    // is set in the body.
    BillboardDefinition() : ComponentDef_ABC(Billboard) { lifeSpan = 10000; }
    BillboardDefinition(const BillboardDefinition&) = default;

    ComponentElt* CreateElement() const override;
    bool ReadAsciiSection(SYS_Option& option) override;
    bool WriteAsciiSection(SYS_Option& option) const override;

    // 0 faces the camera and 1 turns about the direction. With other values the component draws
    // nothing.
    uint32_t GetBillboardType() const { return billboardType; }
    void SetBillboardType(uint32_t value) { billboardType = value; }
    const SPM::V3d& GetXAxis() const { return xAxis; }
    const SPM::V3d& GetYAxis() const { return yAxis; }
    // Both orthonormalise the pair again.
    void SetXAxis(const SPM::V3d& value);
    void SetYAxis(const SPM::V3d& value);
    // The axis a type 1 billboard turns about, given in the emitter's own space.
    const SPM::V3d& GetDirection() const { return direction; }
    void SetDirection(const SPM::V3d& value) { direction = value; }

    SizeDefinition2D& GetSizeDefinition() { return size; }
    const SizeDefinition2D& GetSizeDefinition() const { return size; }
    RotationSettings& GetRotation() { return rotation; }
    const RotationSettings& GetRotation() const { return rotation; }

private:
    // Rendering needs the pair at right angles and of unit length: their cross product serves as
    // the quad's normal, and the axes are multiplied by the size to place the corners.
    void OrthonormalizeAxes();

    uint32_t billboardType = 0;
    // Zero until set. A type 1 quad with a zero axis has no area.
    SPM::V3d xAxis{0.0f, 0.0f, 0.0f};
    SPM::V3d yAxis{0.0f, 0.0f, 0.0f};
    SPM::V3d direction{0.0f, 0.0f, 0.0f};
    SizeDefinition2D size;
    RotationSettings rotation;
};

} // namespace VFX
