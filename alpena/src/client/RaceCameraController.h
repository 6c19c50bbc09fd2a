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
    // Controllers alive in the process.
    static int GetLiveCount() { return liveCount; }

private:
    LuaPlus::LuaObject configuration;
    static inline int liveCount = 0;
};

} // namespace Alpena
