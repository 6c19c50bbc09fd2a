/*
 * Moves the current environment to a loaded target, at once for a time of 0 and otherwise step by
 * step. StartBlend saves the current state as a fixed source, and Update then mixes source and
 * target by progress and applies the result on each call. A progress of -1 means that no blend is
 * running.
 */
#include "library/dev/src/renderer/EnvironmentHolder.h"

namespace Renderer {

bool EnvironmentHolder::LoadLevelEnvironment(const std::string& name)
{
    progress = -1.0f;
    ApplyEnvironment(defaultEnvironment);
    const bool loaded = current.LoadFromXML(name);
    if (!loaded)
        current.CopyFrom(defaultEnvironment);
    return loaded;
}

bool EnvironmentHolder::BlendToEnvironment(const std::string& name, uint32_t time)
{
    if (!blendTarget.LoadFromXML(name))
        return false;
    StartBlend(time);
    return true;
}

bool EnvironmentHolder::RestoreCurrentEnvironment(uint32_t time)
{
    // Copied: loading the target must not read the name it is changing.
    const std::string name = current.GetName();
    return BlendToEnvironment(name, time);
}

void EnvironmentHolder::StartBlend(uint32_t time)
{
    if (time != 0) {
        blendSource.CopyFrom(current);
        duration = float(time);
        progress = 0.0f;
        return;
    }
    current.CopyFrom(blendTarget);
    progress = -1.0f;
    ApplyEnvironment(current);
}

void EnvironmentHolder::Update(float dt)
{
    if (progress != -1.0f) {
        // dt and duration must share a unit: with a duration of 2000, a dt of 500 adds 0.25.
        progress += dt / duration;
        if (progress >= 1.0f) {
            progress = -1.0f;
            current.CopyFrom(blendTarget);
        } else {
            current.Blend(blendSource, blendTarget, progress);
        }
    }
    ApplyEnvironment(current);
}

} // namespace Renderer
