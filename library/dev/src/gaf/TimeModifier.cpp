/*
 * Exposes a time modifier's clocks and speed controls to Lua scripts. RegisterTimeModifierLuaTable
 * finds or creates the global table, stores it in the modifier, binds the two and then has the
 * modifier register its functions. Calls from scripts go through that binding to the C++ methods,
 * mostly those of the SYS base class.
 */
#include "library/dev/src/gaf/TimeModifier.h"

namespace GAF {

AbstractTimeModifier::~AbstractTimeModifier()
{
    luaTable.Reset();
}

void AbstractTimeModifier::RegisterLuaMethods(LuaPlus::LuaObject& table)
{
    using M = AbstractTimeModifier;
    using S = SYS::AbstractTimeModifier;
    // Both pointers stay null: they just tell the template which class a method belongs to. The
    // object to call comes from the table's binding, so the table must be bound to a modifier
    // before scripts use these functions.
    S* const self = nullptr;
    M* const derived = nullptr;
    // The casts spell out each signature, which picks one version where a name is overloaded.
    // Scripts depend on the strings, which often differ from the method names, so a C++ method can
    // be renamed freely but its string cannot.
    table.RegisterObjectDirect("GetGraphicDt", self, static_cast<double (S::*)() const>(&S::GetGraphicDelta));
    table.RegisterObjectDirect("GetStartLoopDateGraphic", self, static_cast<double (S::*)() const>(&S::GetGraphicPrevious));
    table.RegisterObjectDirect("GetEndLoopDateGraphic", self, static_cast<double (S::*)() const>(&S::GetGraphicCurrent));
    table.RegisterObjectDirect("GetPhysicDt", self, static_cast<double (S::*)() const>(&S::GetPhysicsDelta));
    table.RegisterObjectDirect("GetStartLoopDatePhysic", self, static_cast<double (S::*)() const>(&S::GetPhysicsPrevious));
    table.RegisterObjectDirect("GetEndLoopDatePhysic", self, static_cast<double (S::*)() const>(&S::GetPhysicsCurrent));
    // These two are registered on the derived class, where the wrappers are defined. They call
    // virtual methods, so the same script call gives graphic times on a GraphicLoopTimeModifier
    // and physics times on a PhysicLoopTimeModifier.
    table.RegisterObjectDirect("GetStartLoopDate", derived, &M::GetStartLoopDate);
    table.RegisterObjectDirect("GetEndLoopDate", derived, &M::GetEndLoopDate);
    table.RegisterObjectDirect("GetClockTimeInMs", self, static_cast<double (S::*)() const>(&S::GetTime));
    table.RegisterObjectDirect("UpdateLoopGraphic", self, static_cast<void (S::*)()>(&S::UpdateGraphic));
    table.RegisterObjectDirect("UpdateLoopGraphicWithDt", self, static_cast<void (S::*)(double)>(&S::UpdateGraphicFixed));
    table.RegisterObjectDirect("InitializeLoopGraphic", self, static_cast<void (S::*)()>(&S::SyncGraphic));
    table.RegisterObjectDirect("UpdateLoopPhysic", self, static_cast<void (S::*)(double)>(&S::AdvancePhysics));
    table.RegisterObjectDirect("InitializeLoopPhysic", self, static_cast<void (S::*)()>(&S::SyncPhysics));
    table.RegisterObjectDirect("SetNewSpeedCoef", self, static_cast<void (S::*)(double, double, double)>(&S::SetLinear));
    table.RegisterObjectDirect("SetNewSpeedCoefNow", self, static_cast<void (S::*)(double)>(&S::SetCoefficient));
    table.RegisterObjectDirect("TransformDuration", self, static_cast<double (S::*)(double) const>(&S::Scale));
    table.RegisterObjectDirect("GetGraphicLatency", self, static_cast<double (S::*)() const>(&S::GetTimeSinceGraphicUpdate));
    table.RegisterObjectDirect("GetCPUActionDate", self, static_cast<double (S::*)() const>(&S::GetTimeAhead));
    table.RegisterObjectDirect("GetCPUActionDelay", self, static_cast<double (S::*)(double) const>(&S::GetTimeUntil));
    table.RegisterObjectDirect("GetLocalDelay", self, static_cast<double (S::*)() const>(&S::GetExtraTime));
    table.RegisterObjectDirect("Pause", self, static_cast<void (S::*)()>(&S::Pause));
    table.RegisterObjectDirect("Reset", self, static_cast<void (S::*)()>(&S::Reset));
    table.RegisterObjectDirect("SetLocalDelay", self, static_cast<void (S::*)(double)>(&S::SetExtraTime));
}

void RegisterTimeModifierLuaTable(LuaPlus::LuaState* state, AbstractTimeModifier* modifier)
{
    LuaPlus::LuaObject globals = state->GetGlobals();
    LuaPlus::LuaObject table = globals["TimeModifier"];
    // An existing table is reused along with whatever fields it has; nil or a value of another
    // type is replaced by a new table.
    if (!table.IsTable())
        table = globals.CreateTable("TimeModifier");
    // GetLuaObject returns a reference, so this assignment sets the modifier's own member.
    modifier->GetLuaObject() = table;
    LuaPlus::BindObject(table, modifier);
    // Virtual, so a subclass can add functions of its own to the table.
    modifier->RegisterLuaMethods(table);
}

} // namespace GAF
