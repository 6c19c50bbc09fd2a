#pragma once

#include <cstdint>
#include <vector>

#include "library/dev/src/mdl/AbstractClip.h"
#include "library/dev/src/spm/Mtx4x3.h"
#include "library/dev/src/spm/Track.h"
#include "library/dev/src/spm/V2d.h"
#include "library/dev/src/sys/Symbol.h"

namespace MDL {

class EventLauncher;

// A clip that changes the shader constants of one named material.
class ShaderConstantsModifier : public AbstractClip
{
public:
    ShaderConstantsModifier() = default;
    void SetModel(Model* value) override { AbstractClip::SetModel(value); }
    const SYS::Symbol& GetAssociatedMaterial() const { return associatedMaterial; }
    void SetAssociatedMaterial(const SYS::Symbol& value) { associatedMaterial = value; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

protected:
    SYS::Symbol associatedMaterial;
};

// Scrolls a texture: a 2D track written into the material's "vTextureOffset".
class UVShiftClip : public ShaderConstantsModifier
{
public:
    using Track = SPM::Track_ABC<SPM::Key<SPM::V2d>, SPM::V2d>;

    UVShiftClip() = default;
    // Resets the material's offset.
    ~UVShiftClip() override;
    const char* GetTypeName() const override { return "uvanimation"; }

    AbstractClip* Clone() const override;
    void Apply() override;
    float GetDuration() const override { return track ? track->GetDuration() : 0.0f; }
    bool IsLoop() const override { return isLoop; }
    void OnStop() override;

    // The track is shared with the clones, which never delete it.
    void SetTrack(Track* value);
    // The clip read from a file deletes its track (its clones die first).
    void SetOwnedTrack(Track* value);
    Track* GetTrack() const { return track; }
    void SetIsLoop(bool value) { isLoop = value; }
    void AddKey(const SPM::Key<SPM::V2d>& key);
    void ReserveKeys(std::size_t count);
    int32_t GetConstantId() const { return constantId; }

    template <class Archive>
    void save(Archive& archive, unsigned version) const;
    template <class Archive>
    void load(Archive& archive, unsigned version);
    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    void WriteOffset(float x, float y);

    Track* track = nullptr;
    int32_t keyHint = -1;
    int32_t constantId = -1;
    bool isLoop = false;
    bool ownsTrack = false;
};

// Something a trigger clip fires at its delay.
class TriggerElt
{
public:
    TriggerElt() = default;
    virtual ~TriggerElt() = default;
    TriggerElt(const TriggerElt&) = delete;
    TriggerElt& operator=(const TriggerElt&) = delete;

    virtual TriggerElt* Clone() const = 0;
    virtual void Trigger() = 0;
    virtual void Stop() = 0;
    virtual void SetModel(Model* value) = 0;
    virtual float GetDelay() const { return delay; }
    virtual void SetDelay(float value) { delay = value; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    float delay = 0.0f;
};

// Plays an effect at a hot point of the model, once until stopped.
class TriggerVisualEffectElt : public TriggerElt
{
public:
    TriggerVisualEffectElt() : matrix(SPM::Mtx4x3::Identity()) {}

    TriggerElt* Clone() const override;
    void Trigger() override;
    void Stop() override;
    void SetModel(Model* value) override;
    // Plays through another launcher than a model (tools, tests).
    void SetLauncher(EventLauncher* value) { launcher = value; }

    void SetEffect(const SYS::Symbol& value) { effect = value; }
    const SYS::Symbol& GetEffect() const { return effect; }
    void SetHookName(const SYS::Symbol& value) { hookName = value; }
    const SYS::Symbol& GetHookName() const { return hookName; }
    void SetMatrix(const SPM::Mtx4x3& value) { matrix = value; }
    const SPM::Mtx4x3& GetMatrix() const { return matrix; }
    bool IsPlaying() const { return playing; }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    SYS::Symbol effect;
    SYS::Symbol hookName;
    SPM::Mtx4x3 matrix;
    EventLauncher* launcher = nullptr;
    bool playing = false;
};

// Fires its elements as its time passes their delays.
class TriggerClip : public AbstractClip
{
public:
    TriggerClip() = default;
    ~TriggerClip() override;
    const char* GetTypeName() const override { return "fxanimation"; }

    AbstractClip* Clone() const override;
    void SetModel(Model* value) override;
    void Apply() override;
    float GetDuration() const override { return duration; }
    bool IsLoop() const override { return isLoop; }
    bool StopsAtEnd() const override { return stopsAtEnd; }
    void SetStopsAtEnd(bool value) override { stopsAtEnd = value; }
    void OnStop() override;

    // Takes the element.
    void AddTrigger(TriggerElt* element);
    const std::vector<TriggerElt*>& GetTriggers() const { return triggers; }
    void SetDuration(float value) { duration = value; }
    void SetIsLoop(bool value)
    {
        isLoop = value;
        stopsAtEnd = !value;
    }

    template <class Archive>
    void serialize(Archive& archive, unsigned version);

private:
    std::vector<TriggerElt*> triggers;
    float duration = 0.0f;
    bool isLoop = false;
    bool stopsAtEnd = true;
};

} // namespace MDL
