// The Lua methods of an animated state's table.
#include <memory>
#include <string>

#include "library/dev/src/gametools/AnimHsmAgent.h"
#include "library/dev/src/gametools/BlendingTool.h"
#include "platform/luaplus/LuaException.h"

namespace GameTools {

void AnimStateHolderLua::RegisterMethods(LuaPlus::LuaObject& table)
{
    // The base methods go in first, then the ones for tools. Each entry is bound to this holder by
    // plain pointer, so the holder must outlive the script calls made through the table.
    HSM::StateHolderLua::RegisterMethods(table);
    table.RegisterObjectDirect("SetAnim", this, &AnimStateHolderLua::SetAnimLUA);
    table.RegisterObjectDirect("SetAnimIk1Axis", this, &AnimStateHolderLua::SetAnimIk1AxisLUA);
    table.RegisterObjectDirect("SetAnimIk2Axis", this, &AnimStateHolderLua::SetAnimIk2AxisLUA);
    table.RegisterObjectDirect("SetAnimIk2AxisComplete", this, &AnimStateHolderLua::SetAnimIk2AxisCompleteLUA);
    table.RegisterObjectDirect("SetAnimIk2AxisAngle", this, &AnimStateHolderLua::SetAnimIk2AxisAngleLUA);
    table.RegisterObjectDirect("SetAnimIk3Axis", this, &AnimStateHolderLua::SetAnimIk3AxisLUA);
    table.RegisterObjectDirect("SetAnimSynchronizedWith", this, &AnimStateHolderLua::SetAnimSynchronizedWithLUA);
    table.RegisterObjectDirect("SetBlendBetweenAnim", this, &AnimStateHolderLua::SetBlendBetweenAnimLUA);
    table.RegisterObjectDirect("SetAnimSpeed", this, &AnimStateHolderLua::SetAnimSpeedLUA);
    table.RegisterObjectDirect("GetAnimProgression", this, &AnimStateHolderLua::GetAnimProgressionLUA);
    table.RegisterObjectDirect("SetAnimProgression", this, &AnimStateHolderLua::SetAnimProgressionLUA);
}

// The cast gives null for a state of a plain class as well as for no state at all. Both end in the
// exception, so callers use the reference unchecked.
AnimState& AnimStateHolderLua::GetAnimState() const
{
    auto* const state = dynamic_cast<AnimState*>(GetState());
    if (!state)
        throw LuaPlus::LuaException("the table of " + GetName() + " holds no animated state");
    return *state;
}

// Stricter than the tools, whose constructors accept a null agent: a script that sets a tool on a
// state without an animated agent gets an exception instead.
AnimHsmAgent& AnimStateHolderLua::GetAgentOfTools() const
{
    AnimHsmAgent* const agent = GetAnimState().GetAnimAgent();
    if (!agent)
        throw LuaPlus::LuaException("state " + GetName() + " belongs to no animated agent");
    return *agent;
}

// Ownership passes to the state. The new tool is already built by now, and has registered its
// anims, before the state lets go of the old one.
void AnimStateHolderLua::InstallTool(std::unique_ptr<AbstractBlendingTool> tool)
{
    GetAnimState().SetTool(std::move(tool));
}

void AnimStateHolderLua::SetAnimLUA(const std::string& name)
{
    AnimState& state = GetAnimState();
    // Asking again for the name already in place changes nothing, so a script may repeat the call
    // without restarting the anim. The other setters have no such check and build a new tool at
    // each call.
    if (state.GetTool() && state.GetTool()->GetName() == name)
        return;
    // GetAgentOfTools may throw while the arguments are evaluated; the state then keeps the tool
    // it had.
    InstallTool(std::make_unique<AnimTool>(&GetAgentOfTools(), &state, name, state.GetChannel()));
}

void AnimStateHolderLua::SetAnimIk1AxisLUA(const std::string& name, const std::string& parameter,
                                           const std::string& negativeAnim, const std::string& positiveAnim)
{
    AnimState& state = GetAnimState();
    // Either anim name may be empty: the tool then uses "left" or "right" in its place.
    InstallTool(std::make_unique<Ik1AxisTool>(&GetAgentOfTools(), &state, name, state.GetChannel(), parameter,
                                              negativeAnim, positiveAnim));
}

void AnimStateHolderLua::SetAnimIk2AxisLUA(const std::string& name, const std::string& xParameter,
                                           const std::string& yParameter)
{
    AnimState& state = GetAnimState();
    InstallTool(std::make_unique<Ik2AxisTool>(&GetAgentOfTools(), &state, name, state.GetChannel(), xParameter,
                                              yParameter));
}

void AnimStateHolderLua::SetAnimIk2AxisCompleteLUA(const std::string& name, const std::string& xParameter,
                                                   const std::string& yParameter)
{
    AnimState& state = GetAnimState();
    // The character needs nine anims for this one: the centre, four sides and four corners. A
    // single missing one disables the whole tool.
    InstallTool(std::make_unique<Ik2AxisCompleteTool>(&GetAgentOfTools(), &state, name, state.GetChannel(),
                                                      xParameter, yParameter));
}

void AnimStateHolderLua::SetAnimIk2AxisAngleLUA(const std::string& name, const std::string& firstParameter,
                                                const std::string& secondParameter, const std::string& suffix)
{
    AnimState& state = GetAnimState();
    // The suffix goes between the direction and "Weight": name "Run" with suffix "Ball" asks for
    // "RunLeftBallWeight" when no ancestor has a tool.
    InstallTool(std::make_unique<Ik2AxisAngleTool>(&GetAgentOfTools(), &state, name, state.GetChannel(),
                                                   firstParameter, secondParameter, suffix));
}

void AnimStateHolderLua::SetAnimIk3AxisLUA(const std::string& name, const std::string& xParameter,
                                           const std::string& yParameter, const std::string& zParameter)
{
    AnimState& state = GetAnimState();
    InstallTool(std::make_unique<Ik3AxisTool>(&GetAgentOfTools(), &state, name, state.GetChannel(), xParameter,
                                              yParameter, zParameter));
}

void AnimStateHolderLua::SetAnimSynchronizedWithLUA(const std::string& stateName)
{
    AnimState& state = GetAnimState();
    // The tool stores the target's name and looks the state up each time it weighs, so the target
    // need not be active yet when the script makes this call.
    InstallTool(std::make_unique<SynchronizeAnimTool>(&GetAgentOfTools(), &state, stateName, state.GetChannel()));
}

void AnimStateHolderLua::SetBlendBetweenAnimLUA(const std::string& name, const std::string& parameter,
                                                const std::string& firstAnim, const std::string& secondAnim)
{
    AnimState& state = GetAnimState();
    InstallTool(std::make_unique<Blend2AnimTool>(&GetAgentOfTools(), &state, name, state.GetChannel(), parameter,
                                                 firstAnim, secondAnim));
}

void AnimStateHolderLua::SetAnimSpeedLUA(float speed)
{
    // The speed goes to the first state from here down with an enabled tool, which may be a
    // descendant. With none the call is dropped without a warning.
    if (AnimState* const active = GetAnimState().FindActiveToolState())
        active->GetTool()->SetSpeed(speed);
}

float AnimStateHolderLua::GetAnimProgressionLUA()
{
    return GetAnimState().GetAnimProgression();
}

void AnimStateHolderLua::SetAnimProgressionLUA(float progression)
{
    GetAnimState().SetAnimProgression(progression);
}

} // namespace GameTools
