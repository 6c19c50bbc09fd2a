#pragma once

#include <cstdint>
#include <string>

#include "library/dev/src/renderer/Environment.h"

namespace Renderer {

// The environments of a render engine and the blend from the current one
// to a target over time.
class EnvironmentHolder
{
public:
    EnvironmentHolder() = default;
    virtual ~EnvironmentHolder() = default;
    EnvironmentHolder(const EnvironmentHolder&) = delete;
    EnvironmentHolder& operator=(const EnvironmentHolder&) = delete;

    // Sets the environment on the live render objects.
    virtual void ApplyEnvironment(Environment& environment) = 0;

    bool LoadLevelEnvironment(const std::string& name);
    bool BlendToEnvironment(const std::string& name, uint32_t duration);
    // Back to the level's own file, whatever was blended in since.
    bool RestoreCurrentEnvironment(uint32_t duration);
    void StartBlend(uint32_t duration);
    void Update(float dt);

    Environment& GetCurrentEnvironment() { return current; }
    const Environment& GetCurrentEnvironment() const { return current; }
    Environment& GetSnapshotEnvironment() { return snapshot; }
    Environment& GetDefaultEnvironment() { return defaultEnvironment; }
    Environment& GetBlendTarget() { return blendTarget; }
    float GetBlendProgress() const { return progress; }
    bool IsBlending() const { return progress != -1.0f; }

private:
    Environment defaultEnvironment;
    Environment current;
    Environment snapshot;
    float progress = -1.0f;
    float duration = -1.0f;
    Environment blendSource;
    Environment blendTarget;
};

} // namespace Renderer
