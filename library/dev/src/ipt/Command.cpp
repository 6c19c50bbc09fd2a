/*
 * Turns the state of bound controls into an activation or a value for one frame and passes it to a
 * Lua callback. UpdateOncePerFrame stamps the command with the frame number and runs Update;
 * IsLive then admits reads for the rest of that frame unless input is locked. FindActivatedControl
 * and PeekValue only look, while IsActivated and GetValue also mark entries as used, and used
 * entries are skipped by later reads. The order in which commands are read therefore matters.
 */
#include "library/dev/src/ipt/Command.h"

#include <algorithm>

#include <boost/signals2/signal.hpp>

#include "library/dev/src/ipt/CommandManager.h"
#include "library/dev/src/ipt/Control.h"
#include "library/dev/src/ipt/ControlModifiers.h"
#include "library/dev/src/ipt/DeviceManager.h"
#include "library/dev/src/ipt/IptLog.h"
#include "platform/luaplus/LuaObject.h"
#include "library/dev/src/sys/FrameRateTracker.h"
#include "library/dev/src/sys/Log.h"

namespace IPT {

namespace {

// Without a device manager, input counts as unlocked.
bool InputLocked()
{
    const DeviceManager* const manager = DeviceManager::PeekInstance();
    return manager && manager->IsInputLocked();
}

ModifierManager& GlobalModifiers()
{
    return DeviceManager::GetInstance()->GetModifiers();
}

// Entries stay bound; only their pointer to the category is cleared, so it cannot dangle once the
// category is destroyed.
template <class Entry>
void ForgetCategoryOf(const std::vector<std::unique_ptr<Entry>>& entries, const CommandCategory& category)
{
    for (const std::unique_ptr<Entry>& entry : entries)
        if (entry->GetCategory() == &category)
            entry->SetCategory(nullptr);
}

} // namespace

void Command::UpdateOncePerFrame()
{
    const uint32_t frame = SYS::GetFrameNumber();
    // A command shared by several categories is reached through each of them; the later calls stop
    // here, so the callback does not fire again in the frame.
    if (stamp == frame)
        return;
    // Set before Update, because IsLive compares it: otherwise the reads inside Update would find
    // the command inactive or its value 0.
    stamp = frame;
    Update();
}

void Command::Invalidate()
{
    // In frame 7 a stamp of 7 becomes 0, IsLive turns false, and the next UpdateOncePerFrame runs
    // and restores 7. An older stamp already differs and can stay.
    if (stamp == SYS::GetFrameNumber())
        stamp = 0;
}

void Command::RemoveUser(CommandCategory& category)
{
    users.erase(&category);
}

bool Command::IsLive() const
{
    return !InputLocked() && stamp == SYS::GetFrameNumber();
}

struct BinaryCommand::Callback
{
    boost::signals2::signal<void()> signal;
};

BinaryCommand::BinaryCommand(const std::string& name) : Command(name), callback(new Callback) {}

// Defined here, where Callback is a complete type, since unique_ptr needs that to delete it.
BinaryCommand::~BinaryCommand() = default;

BinaryCommand& BinaryCommand::GetDefault()
{
    // Never deleted, so references to it stay valid even while other statics are destroyed.
    static BinaryCommand* const command = new BinaryCommand("DefaultBinaryCommand");
    return *command;
}

std::string BinaryCommand::GetBindingText() const
{
    std::string text;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (i != 0)
            text += " or ";
        const ModifierManager& required = controls[i]->GetRequired();
        // With a required text of "Ctrl" on A and a plain second control B, the result is "Ctrl+A
        // or B".
        if (!required.IsEmpty())
            text += required.ToString() + "+";
        text += controls[i]->GetName();
    }
    return text;
}

void BinaryCommand::Connect(CommandManager& manager, const LuaPlus::LuaObject& function)
{
    callback->signal.disconnect_all_slots();
    // The slot refers to the manager and to this command, so the manager must outlive the
    // connection. A binary command has no value, so 0 is passed.
    callback->signal.connect([&manager, this, function] { manager.RunLuaCallback(*this, function, 0.0f); });
}

bool BinaryCommand::HasCallback() const
{
    return !callback->signal.empty();
}

void BinaryCommand::Update()
{
    // The order matters: IsActivated consumes the input, so a command without a callback must stop
    // before it and leave the input to code that asks directly.
    if (HasCallback() && IsActivated())
        callback->signal();
}

void BinaryCommand::ClearControls()
{
    controls.clear();
}

void BinaryCommand::AddControl(BinaryControl_ABC& control, CommandCategory* category, const std::string& modifierList)
{
    std::unique_ptr<BinaryControlModifiers> entry(new BinaryControlModifiers(control));
    if (!modifierList.empty())
        entry->GetRequired().AddFromList(modifierList, GlobalModifiers());
    entry->SetCategory(category);
    controls.push_back(std::move(entry));
}

BinaryControlModifiers* BinaryCommand::FindActivatedControl() const
{
    if (!IsLive())
        return nullptr;
    for (const std::unique_ptr<BinaryControlModifiers>& entry : controls) {
        // A used entry is passed over without ending the search, so a later control of the same
        // command can still activate it. Among the usable ones the first added wins.
        if (entry->IsUsed()) {
            if (logger->isDebugEnabled())
                SYS_LOG_DEBUG(logger, "BinaryCommand",
                              "Binary command '%s' could not be activated because of a control already used (%s)",
                              GetName().c_str(), entry->GetName().c_str());
            continue;
        }
        if (entry->IsActivated())
            return entry.get();
    }
    return nullptr;
}

bool BinaryCommand::IsActivated()
{
    BinaryControlModifiers* const entry = FindActivatedControl();
    if (!entry)
        return false;
    if (logger->isDebugEnabled())
        SYS_LOG_DEBUG(logger, "BinaryCommand", "Binary command '%s' is activated", GetName().c_str());
    // Marks just the entry that answered, not the others of this command.
    entry->SetUsed();
    return true;
}

void BinaryCommand::ForgetCategory(const CommandCategory& category)
{
    ForgetCategoryOf(controls, category);
}

struct ValueCommand::Callback
{
    boost::signals2::signal<void(float)> signal;
};

ValueCommand::ValueCommand(const std::string& name) : Command(name), callback(new Callback) {}

ValueCommand::~ValueCommand() = default;

void ValueCommand::Connect(CommandManager& manager, const LuaPlus::LuaObject& function)
{
    callback->signal.disconnect_all_slots();
    callback->signal.connect(
        [&manager, this, function](float value) { manager.RunLuaCallback(*this, function, value); });
}

bool ValueCommand::HasCallback() const
{
    return !callback->signal.empty();
}

void ValueCommand::Update()
{
    // GetValue has already consumed the inputs of a value other than 0 when the callback starts,
    // so a callback that reads the command again does not get the same value from them.
    if (HasCallback())
        callback->signal(GetValue());
}

AnalogicCommand::AnalogicCommand(const std::string& name) : ValueCommand(name) {}

AnalogicCommand::~AnalogicCommand() = default;

AnalogicCommand& AnalogicCommand::GetDefault()
{
    static AnalogicCommand* const command = new AnalogicCommand("DefaultAnalogicCommand");
    return *command;
}

std::string AnalogicCommand::GetBindingText() const
{
    // A single control reads "A", two read "( A ) or ( B )", and none gives an empty text.
    if (controls.size() == 1)
        return controls.front()->GetName();
    std::string text;
    for (std::size_t i = 0; i < controls.size(); ++i)
        text += (i == 0 ? "( " : " or ( ") + controls[i]->GetName() + " )";
    return text;
}

void AnalogicCommand::ClearControls()
{
    controls.clear();
}

void AnalogicCommand::AddControl(AnalogicControl_ABC& control, const std::string& modifierList,
                                 CommandCategory* category)
{
    std::unique_ptr<AnalogicControlModifiers> entry(new AnalogicControlModifiers(control));
    entry->GetRequired().AddFromList(modifierList, GlobalModifiers());
    entry->SetCategory(category);
    controls.push_back(std::move(entry));
}

float AnalogicCommand::PeekValue() const
{
    if (!IsLive())
        return 0.0f;
    float result = 0.0f;
    for (const std::unique_ptr<AnalogicControlModifiers>& entry : controls) {
        if (entry->IsUsed())
            continue;
        const float v = entry->GetValue();
        // The result starts at 0, so -0.5, 0.3 and 0.8 give 0.8, while -0.5 alone gives 0.
        if (v != 0.0f && v > result)
            result = v;
    }
    return result;
}

float AnalogicCommand::GetValue()
{
    const float v = PeekValue();
    // Every entry is marked, not just the largest, so the weaker inputs are consumed with it.
    if (v != 0.0f)
        for (const std::unique_ptr<AnalogicControlModifiers>& entry : controls)
            entry->SetUsed();
    return v;
}

void AnalogicCommand::ForgetCategory(const CommandCategory& category)
{
    ForgetCategoryOf(controls, category);
}

AxisCommand::AxisCommand(const std::string& name, float maximumSpeed) : ValueCommand(name), maximumSpeed(maximumSpeed)
{
}

AxisCommand::~AxisCommand() = default;

AxisCommand& AxisCommand::GetDefault()
{
    static AxisCommand* const command = new AxisCommand("DefaultAxisCommand", 100.0f);
    return *command;
}

std::string AxisCommand::GetBindingText() const
{
    std::string text;
    for (std::size_t i = 0; i < controls.size(); ++i)
        text += (i == 0 ? "" : "+") + controls[i]->GetName();
    return text;
}

void AxisCommand::ClearControls()
{
    controls.clear();
}

void AxisCommand::AddControl(AnalogicControl_ABC& control, float weight, const std::string& modifierList,
                             CommandCategory* category)
{
    std::unique_ptr<AnalogicControlWeight> entry(new AnalogicControlWeight(control, weight));
    entry->GetRequired().AddFromList(modifierList, GlobalModifiers());
    entry->SetCategory(category);
    controls.push_back(std::move(entry));
}

float AxisCommand::PeekValue() const
{
    if (!IsLive())
        return 0.0f;
    float sum = 0.0f;
    for (const std::unique_ptr<AnalogicControlWeight>& entry : controls)
        if (!entry->IsUsed())
            sum += entry->GetValue();
    // Clamped once, after the sum, so opposite entries cancel first: with a limit of 100, 150 and
    // -80 give 70, where clamping each entry would give 20. The limit must not be negative.
    return std::min(std::max(sum, -maximumSpeed), maximumSpeed);
}

float AxisCommand::GetValue()
{
    const float v = PeekValue();
    // Entries that cancel out, such as 1 and -1, are not consumed and stay available to other
    // commands.
    if (v != 0.0f)
        for (const std::unique_ptr<AnalogicControlWeight>& entry : controls)
            entry->SetUsed();
    return v;
}

void AxisCommand::ForgetCategory(const CommandCategory& category)
{
    ForgetCategoryOf(controls, category);
}

} // namespace IPT
