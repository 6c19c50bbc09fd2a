#pragma once

#include "platform/luaplus/LuaKind.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/TimeModifier.h"

namespace LuaPlus { class LuaState; }

namespace GAF {

// A time modifier that scripts drive through the table "TimeModifier".
class AbstractTimeModifier : public SYS::AbstractTimeModifier, public virtual LuaPlus::Bound
{
public:
    ~AbstractTimeModifier() override;

    virtual void RegisterLuaMethods(LuaPlus::LuaObject& table);
    LuaPlus::LuaObject& GetLuaObject() { return luaTable; }

    // Wrappers with Lua numbers; the names are those of the table.
    double GetStartLoopDate() const { return GetPreviousLoopTime(); }
    double GetEndLoopDate() const { return GetCurrentLoopTime(); }

private:
    LuaPlus::LuaObject luaTable;
};

class GraphicLoopTimeModifier : public AbstractTimeModifier
{
public:
    double GetPreviousLoopTime() const override { return GetGraphicPrevious(); }
    double GetCurrentLoopTime() const override { return GetGraphicCurrent(); }
};

class PhysicLoopTimeModifier : public AbstractTimeModifier
{
public:
    double GetPreviousLoopTime() const override { return GetPhysicsPrevious(); }
    double GetCurrentLoopTime() const override { return GetPhysicsCurrent(); }
};

// Makes the global table "TimeModifier" (created when absent) the modifier's.
void RegisterTimeModifierLuaTable(LuaPlus::LuaState* state, AbstractTimeModifier* modifier);

} // namespace GAF
