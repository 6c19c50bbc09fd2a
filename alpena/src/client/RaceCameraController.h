#pragma once

#include "luaplus/LuaObject.h"

namespace Alpena {

// The race's cameras, made by the scripts from a configuration table.
class RaceCameraController
{
public:
    explicit RaceCameraController(const LuaPlus::LuaObject& configuration);
    virtual ~RaceCameraController();
    RaceCameraController(const RaceCameraController&) = delete;
    RaceCameraController& operator=(const RaceCameraController&) = delete;

    const LuaPlus::LuaObject& GetConfiguration() const { return configuration; }
    // One frame of the cameras, in game seconds.
    virtual void Compute(float seconds)
    {
        ++computeCount;
        lastStep = seconds;
    }
    int GetComputeCount() const { return computeCount; }
    float GetLastStep() const { return lastStep; }
    // Controllers alive in the process.
    static int GetLiveCount() { return liveCount; }

private:
    LuaPlus::LuaObject configuration;
    int computeCount = 0;
    float lastStep = 0.0f;
    static inline int liveCount = 0;
};

} // namespace Alpena
