#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "platform/luaplus/LuaKind.h"

namespace LuaPlus { class LuaObject; }

namespace LSD {

// The run-time switches and numbers of a level game engine, read by engine
// code by position and by scripts by name through the "parameters" table.
class Parameters : public virtual LuaPlus::Bound
{
public:
    enum Kind : uint8_t { Boolean = 0, Float = 1, Integer = 2 };

    struct Value
    {
        Kind kind = Boolean;
        union
        {
            bool boolean;
            float real;
            int32_t integer;
        };

        Value() : boolean(false) {}
        static Value Of(bool value);
        static Value Of(float value);
        static Value Of(int32_t value);
        // A true boolean, or a number other than 0.
        bool IsTrue() const;
    };

    enum Position : int32_t {
        DisplayDebugInfo = 0,
        DisplayProfiler,
        FastMode,
        IsAnimEngineDisabled,
        RenderPicking,
        RenderHumans,
        ComputeHumans,
        RenderObjects,
        ComputeObjects,
        RenderAlwaysVisible,
        RenderInterface,
        RenderEffects,
        GameSpeed,
        NbrFramesMaxTime,
        NbrFramesAvgTime,
        PickingOnDollRootOnly,
        WireframeRendering,
        TexturedRendering,
        RenderOpaque,
        RenderGradual,
        RenderMask,
        // No script name: hides every element's billboards.
        HideBillboards,
        EnablePicking,
        StartInGameState,
        EnabledKeywords,
        DeferedLevelLoading,
        LoadModelsOnCreate,
        Count
    };

    Parameters();
    Parameters(const Parameters& other);
    Parameters& operator=(const Parameters& other);
    virtual ~Parameters();

    bool IsTrue(Position position) const { return values[position].IsTrue(); }
    Value& operator[](Position position) { return values[position]; }
    const Value& operator[](Position position) const { return values[position]; }
    bool HasFirstLevel() const { return !firstLevel.empty(); }
    void SetDeferedLevelLoading() { values[DeferedLevelLoading] = Value::Of(true); }

    // "__object", a metatable reading and writing this record, and the
    // script index.
    void PublishParameters(LuaPlus::LuaObject& table);

    // Null for the positions scripts cannot reach.
    static const char* GetScriptName(Position position);
    const std::map<std::string, Value*>& GetScriptIndex() const { return scriptIndex; }

    std::string firstLevel;
    // Not reachable from scripts: a doll's new root loads before SetRoot returns.
    bool syncDollRootLoading = false;

private:
    Value values[Count];
    std::map<std::string, Value*> scriptIndex;

    void RebindScriptIndex(const Parameters& other);
};

} // namespace LSD
