/*
 * Loads effect component definitions from option sections, writes them back under the same keys,
 * and creates the runtime element for each kind. Every section starts with the shared placement
 * and blend settings, followed by the kind's own numbers and its subsections for colour, texture
 * and the like. Values derived from others, such as the trail's capacity and the billboard's axes,
 * are recomputed after a read and by the setters, so they must not be changed on their own. The
 * flow definition also draws the random variation for emitted particles.
 */
#include "library/dev/src/vfx/ComponentDefinitions.h"

#include <cmath>
#include <new>
#include <string>

#include "library/dev/src/sys/Option.h"
#include "library/dev/src/sys/OptionValues.h"
#include "library/dev/src/sys/Random.h"
#include "library/dev/src/vfx/ComponentElt.h"

namespace VFX {

namespace {

// Numbers not given keep their defaults.
SPM::V3d ReadV3d(SYS_Option& option, const char* key, const SPM::V3d& defaultValue)
{
    // Filled with the defaults first, so that a short or absent list leaves the remaining
    // components as they were.
    float values[3] = {defaultValue.x, defaultValue.y, defaultValue.z};
    option.Read(key, SYS_OPTION_FLOAT_ARRAY, values, 3);
    return SPM::V3d(values[0], values[1], values[2]);
}

void WriteV3d(SYS_Option& option, const char* key, const SPM::V3d& value)
{
    const float values[3] = {value.x, value.y, value.z};
    option.Set(key, values, 3);
}

// A missing key and an empty value both give the default; any other text goes to the blend name
// parser.
DPY::Blend::Mode ReadBlend(SYS_Option& option, const char* key, DPY::Blend::Mode defaultValue)
{
    const std::string name = option.GetString(key, std::string());
    return name.empty() ? defaultValue : DPY::BlendingFromString(name);
}

// Caps a count at kMaxParticleBuffer, with a warning that names the section and the key, so that a
// section cannot ask for a larger buffer.
uint32_t LimitBuffer(uint32_t value, const std::string& section, const char* key)
{
    if (value <= kMaxParticleBuffer)
        return value;
    SYS_LOG_WARN(Logger(), "ComponentDefinitions", "Effect section %s: %s %u limited to %u", section.c_str(), key, value,
                 kMaxParticleBuffer);
    return kMaxParticleBuffer;
}

} // namespace

void ComponentDef_ABC::ReadCommon(SYS_Option& option)
{
    depthBias = option.Get("DepthBias", 0.0f);
    testDepth = option.GetBool("TestDepth", true);
    affectedByFog = option.GetBool("AffectedByFog", true);
    localMatrix = SPM::Mtx4x3::Identity();
    localMatrix.pos = ReadV3d(option, "Pos", SPM::V3d());
    const SPM::V3d angles = ReadV3d(option, "Angles", SPM::V3d());
    localMatrix.SetFromEulerAngles(angles.x, angles.y, angles.z);
    // Without blend keys the component is additive: its colour, scaled by its alpha, is added to
    // what is already drawn.
    blendSrc = ReadBlend(option, "blendSrc", DPY::Blend::BLEND_SRC_ALPHA);
    blendDst = ReadBlend(option, "blendDst", DPY::Blend::BLEND_ONE);
}

void ComponentDef_ABC::WriteCommon(SYS_Option& option) const
{
    option.Set("DepthBias", depthBias);
    option.SetBool("TestDepth", testDepth);
    option.SetBool("AffectedByFog", affectedByFog);
    WriteV3d(option, "Pos", localMatrix.pos);
    // The angles are not stored, only the matrix built from them. They are worked out again here,
    // so the written triple may differ from the one that was read.
    SPM::V3d angles;
    localMatrix.GetEulerAnglesDegrees(&angles.x, &angles.y, &angles.z);
    WriteV3d(option, "Angles", angles);
    option.SetString("blendSrc", DPY::BlendingToString(blendSrc));
    option.SetString("blendDst", DPY::BlendingToString(blendDst));
}

// Returns null when the allocation fails, so the caller must check the result before using it.
ComponentElt* TrailDefinition::CreateElement() const
{
    return new (std::nothrow) ComponentElt_Trail(*this);
}

// The capacity depends on both the gap and the life, so each setter computes it again. No section
// is at hand here, so a limit warning carries an empty section name.
void TrailDefinition::SetEmitGap(float value)
{
    emitGap = value;
    ComputeCapacity(std::string());
}

void TrailDefinition::SetParticleLife(float value)
{
    particleLife = value;
    ComputeCapacity(std::string());
}

// Twice the number of gaps that fit in a particle's life, kept between 1 and kMaxParticleBuffer. A
// life of 500 with a gap of 10 gives 500 / 10 * 2 = 100. A gap of zero makes the quotient
// infinite, or not a number when the life is zero too, and the capacity is then 1. A negative
// quotient also ends at 1.
void TrailDefinition::ComputeCapacity(const std::string& section)
{
    // The quotient is compared with the limit while still a double, because converting a huge
    // value to an integer first could overflow.
    const double quotient = double(particleLife) / double(emitGap) * 2.0;
    if (!std::isfinite(quotient))
        particleCapacity = 1;
    else if (quotient > double(kMaxParticleBuffer))
        particleCapacity = LimitBuffer(kMaxParticleBuffer + 1, section, "particle capacity");
    else
        particleCapacity = std::max<uint32_t>(1, uint32_t(std::lrint(std::max(quotient, 0.0))));
}

// Only a failed colour subsection rejects the section, and the texture is then left unread. The
// result of the texture read is ignored.
bool TrailDefinition::ReadAsciiSection(SYS_Option& option)
{
    ReadCommon(option);
    emitGap = option.Get("emitGap", 0.0f);
    particleLife = option.Get("particleLife", 0.0f);
    // Needs the gap and the life read just above.
    ComputeCapacity(option.GetSectionName());
    trailSize = option.Get("trailSize", 1.0f);
    startDelay = SYS::GetNonNegative(option, "startDelay", 0);
    lifeSpan = SYS::GetNonNegative(option, "lifeSpan", 0);
    if (!color.ReadAsciiSubsection(option))
        return false;
    texture.ReadAsciiSubsection(option);
    return true;
}

bool TrailDefinition::WriteAsciiSection(SYS_Option& option) const
{
    WriteCommon(option);
    option.Set("emitGap", emitGap);
    option.Set("particleLife", particleLife);
    option.Set("trailSize", trailSize);
    option.Set("startDelay", startDelay);
    option.Set("lifeSpan", lifeSpan);
    color.WriteAsciiSubsection(option, true);
    return texture.WriteAsciiSubsection(option, false);
}

ComponentElt* FlowDefinition::CreateElement() const
{
    return new (std::nothrow) ComponentElt_Flow(*this);
}

float FlowDefinition::RandomValue(float value, float bias)
{
    if (std::fabs(bias) < 0.0001f)
        return value;
    const float uniform = float(double(SYS::GetRndGenerator().NextUInt32()) / 4294967296.0);
    return value + bias * uniform - bias / 2.0f;
}

// Draws anew on each call, so a caller that needs one life per particle must keep the result. It
// is not clamped: a bias over twice the life can give a negative value.
float FlowDefinition::GetParticleLife() const
{
    return RandomValue(particleLife, particleLifeBias);
}

// The draw can fall below zero, as with 1 and a bias of 4, which spans -1 to 3. Such results count
// as no particles, which also keeps a negative number out of the unsigned conversion.
uint32_t FlowDefinition::GetEmitCount() const
{
    const float count = RandomValue(float(particleEmit), float(particleEmitBias));
    return count > 0.0f ? uint32_t(std::lrint(count)) : 0;
}

void FlowDefinition::GetInitialVelocity(SPM::V3d& velocity, SPM::V3d& position) const
{
    const float speed = RandomValue(initialSpeed, initialSpeedBias);
    const float x = RandomValue(initialDirection.x, initialDirectionBias.x);
    const float y = RandomValue(initialDirection.y, initialDirectionBias.y);
    const float z = RandomValue(initialDirection.z, initialDirectionBias.z);
    // The direction is varied per axis and normalised before scaling, so its bias turns the
    // velocity while the speed alone sets its size. A negative speed reverses it.
    velocity = SPM::V3d(x, y, z).Normalize() * speed;
    // A base of zero centres the emitter box on the origin: a size of 2 on an axis gives positions
    // from -1 to 1.
    const float px = RandomValue(0.0f, emitterSize.x);
    const float py = RandomValue(0.0f, emitterSize.y);
    const float pz = RandomValue(0.0f, emitterSize.z);
    position = SPM::V3d(px, py, pz);
}

bool FlowDefinition::ReadAsciiSection(SYS_Option& option)
{
    ReadCommon(option);
    emitterSize = ReadV3d(option, "emitterSize", SPM::V3d());
    particleEmit = SYS::GetNonNegative(option, "particleEmit", 0);
    particleEmitBias = SYS::GetNonNegative(option, "particleEmitBias", 0);
    emitGap = option.Get("emitGap", 1.0f);
    emitGapBias = option.Get("emitGapBias", 0.0f);
    particleLife = option.Get("particleLife", 0.0f);
    particleLifeBias = option.Get("particleLifeBias", 0.0f);
    // Also catches a gap that is not a number.
    if (!(emitGap >= 1.0f))
        emitGap = 1.0f;
    initialSpeed = option.Get("particleInitVel", 0.0f);
    initialSpeedBias = option.Get("particleInitVelBias", 0.0f);
    startDelay = SYS::GetNonNegative(option, "startDelay", 0);
    lifeSpan = SYS::GetNonNegative(option, "lifeSpan", 0);
    initialDirection = ReadV3d(option, "particleInitDir", SPM::V3d());
    initialDirectionBias = ReadV3d(option, "particleInitDirBias", SPM::V3d());
    force = ReadV3d(option, "force", SPM::V3d());
    globalForce = option.GetBool("isGlobalForce", true);
    connectedToEmitter = option.GetBool("isConnectedToEmitter", true);
    maxParticles = LimitBuffer(SYS::GetNonNegative(option, "numMaxParticles", 5), option.GetSectionName(), "numMaxParticles");
    size.ReadAsciiSubsection(option);
    color.ReadAsciiSubsection(option);
    texture.ReadAsciiSubsection(option);
    rotation.Read(option);
    return true;
}

bool FlowDefinition::WriteAsciiSection(SYS_Option& option) const
{
    WriteCommon(option);
    WriteV3d(option, "emitterSize", emitterSize);
    option.Set("particleEmit", particleEmit);
    option.Set("particleEmitBias", particleEmitBias);
    option.Set("emitGap", emitGap);
    option.Set("emitGapBias", emitGapBias);
    option.Set("particleLife", particleLife);
    option.Set("particleLifeBias", particleLifeBias);
    option.Set("particleInitVel", initialSpeed);
    option.Set("particleInitVelBias", initialSpeedBias);
    option.Set("startDelay", startDelay);
    option.Set("lifeSpan", lifeSpan);
    WriteV3d(option, "particleInitDir", initialDirection);
    WriteV3d(option, "particleInitDirBias", initialDirectionBias);
    WriteV3d(option, "force", force);
    option.SetBool("isGlobalForce", globalForce);
    option.SetBool("isConnectedToEmitter", connectedToEmitter);
    option.Set("numMaxParticles", maxParticles);
    // The bias counts as well: a life of 0 with a bias of 4 still draws lives up to 2.
    const bool timed = particleLife > 0.0f || particleLifeBias > 0.0f;
    size.WriteAsciiSubsection(option, timed);
    color.WriteAsciiSubsection(option, timed);
    texture.WriteAsciiSubsection(option, timed);
    // Only the rotation's result reaches the caller; those of the subsections above are dropped.
    return rotation.Write(option);
}

ComponentElt* FlowTrailDefinition::CreateElement() const
{
    return new (std::nothrow) ComponentElt_FlowTrail(*this);
}

bool FlowTrailDefinition::ReadAsciiSection(SYS_Option& option)
{
    ReadCommon(option);
    // The quad count is capped like the particle counts, so a larger number in the section is
    // lowered with a warning.
    quadCount = LimitBuffer(SYS::GetNonNegative(option, "NbrQuads", 100), option.GetSectionName(), "NbrQuads");
    length = option.Get("Length", 1000.0f);
    color.ReadAsciiSubsection(option);
    size.ReadAsciiSubsection(option);
    texture.ReadAsciiSubsection(option);
    rotation.Read(option);
    return true;
}

bool FlowTrailDefinition::WriteAsciiSection(SYS_Option& option) const
{
    WriteCommon(option);
    option.Set("NbrQuads", quadCount);
    option.Set("Length", length);
    color.WriteAsciiSubsection(option, true);
    size.WriteAsciiSubsection(option, true);
    texture.WriteAsciiSubsection(option, true);
    rotation.Write(option);
    return true;
}

ComponentElt* BillboardDefinition::CreateElement() const
{
    return new (std::nothrow) ComponentElt_Billboard(*this);
}

void BillboardDefinition::SetXAxis(const SPM::V3d& value)
{
    xAxis = value;
    OrthonormalizeAxes();
}

// The stored axis can differ from the value given, because its part along the X axis is removed.
// The X axis takes precedence in both setters, and setting it may turn the Y axis.
void BillboardDefinition::SetYAxis(const SPM::V3d& value)
{
    yAxis = value;
    OrthonormalizeAxes();
}

// Keeps the direction of X and makes Y a unit vector at right angles to it. With X (2, 0, 0) and Y
// (1, 1, 0), X becomes (1, 0, 0), the dot product is 1, and Y loses that much of X to become (0,
// 1, 0).
void BillboardDefinition::OrthonormalizeAxes()
{
    xAxis.Normalize();
    const float squared = SPM::V3d::Dot(xAxis, xAxis);
    yAxis = yAxis - xAxis * (SPM::V3d::Dot(yAxis, xAxis) / squared);
    yAxis.Normalize();
}

// Loads both axes before making them orthonormal, since each call adjusts the pair. The life span
// must be known before the colour keys are trimmed: at zero, keys are removed from the latest time
// backwards until the earliest is left.
bool BillboardDefinition::ReadAsciiSection(SYS_Option& option)
{
    ReadCommon(option);
    billboardType = option.Get("Type", uint32_t(0));
    startDelay = SYS::GetNonNegative(option, "startDelay", 0);
    lifeSpan = SYS::GetNonNegative(option, "lifeSpan", 0);
    xAxis = ReadV3d(option, "XAxis", SPM::V3d(1.0f, 0.0f, 0.0f));
    yAxis = ReadV3d(option, "YAxis", SPM::V3d(0.0f, 1.0f, 0.0f));
    OrthonormalizeAxes();
    direction = ReadV3d(option, "Direction", SPM::V3d(0.0f, 1.0f, 0.0f)).Normalize();
    texture.ReadAsciiSubsection(option);
    color.ReadAsciiSubsection(option);
    size.ReadAsciiSubsection(option);
    rotation.Read(option);
    // A billboard that never ends shows its first colour only.
    if (lifeSpan == 0)
        while (color.GetKeyCount() > 1)
            color.RemoveKey(std::prev(color.GetKeys().end())->first);
    return true;
}

bool BillboardDefinition::WriteAsciiSection(SYS_Option& option) const
{
    WriteCommon(option);
    option.Set("Type", billboardType);
    option.Set("startDelay", startDelay);
    option.Set("lifeSpan", lifeSpan);
    // The axes are written for type 1 only, so a billboard of another type gets the default axes
    // when it is read back.
    if (billboardType == 1) {
        WriteV3d(option, "XAxis", xAxis);
        WriteV3d(option, "YAxis", yAxis);
    }
    WriteV3d(option, "Direction", direction);
    // Matches the read side, where a life span of zero means that the billboard never ends and
    // keeps a single colour key.
    const bool timed = lifeSpan != 0;
    texture.WriteAsciiSubsection(option, timed);
    color.WriteAsciiSubsection(option, timed);
    size.WriteAsciiSubsection(option, timed);
    rotation.Write(option);
    return true;
}

} // namespace VFX
